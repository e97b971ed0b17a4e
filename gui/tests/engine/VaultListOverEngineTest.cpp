// ctest-label: engine
// The vault's file list, path bar and item controller over the real
// libqxBackup, in this run's fresh HOME: a vault is opened, a folder and
// files are added through the list, the list goes into the folder and back
// by the path bar, two items are deleted, a folder is restored into a folder
// of the user (also over a same-name folder, whose other files stay), a
// file is copied (read-only private copies on the clipboard) and opened
// (the captured address), and the private copies are gone after the stop.
#include "support/QxTest.h"

#include "controller/MainControllerLockvane.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "engine/OverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/FileListModelLockvane.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ViewSupport.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/PathFinder.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

using qx::controller::MainControllerLockvane;
using qx::core::BackupActionController;
using qx::model::FileListModelLockvane;
using qx::test::readFile;
using qx::test::waitFor;
using qx::test::writeFile;

namespace vaultlistengine {

QString s_chosen;

QString chosen(QWidget*, const QString&)
{
    return s_chosen;
}

QStringList rows(const FileListModelLockvane& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row, 0)).toString();
    return names;
}

QModelIndex rowNamed(const FileListModelLockvane& model, const QString& name)
{
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row, 0)).toString() == name)
            return model.index(row, 0);
    return QModelIndex();
}

// "relative=content" of every file below the folder, sorted.
QStringList tree(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(folder).relativeFilePath(path) + "=" + QString::fromUtf8(readFile(path));
    }
    files.sort();
    return files;
}

} // namespace vaultlistengine

using namespace vaultlistengine;

class VaultListOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void addBrowseDeleteRestoreCopyOpen();

  private:
    bool openVault(const QString& name, const QString& password);
    QSharedPointer<qx::model::BackupProfileModel> vault_;
};

bool VaultListOverEngineTest::openVault(const QString& name, const QString& password)
{
    BackupActionController& c = *BackupActionController::getInstance();
    bool created = false;
    bool loaded = false;
    QObject context;
    QObject::connect(&c, &BackupActionController::signal_requestProcessed, &context,
                     [&](qx::core::lastRequestType_t kind, qx::core::RequestResult result) {
                         if (kind == 5)
                             created = !result.isError();
                         else if (kind == 8)
                             loaded = true;
                     });
    vault_.reset(new qx::model::BackupProfileModel);
    vault_->setEncrypted(true);
    vault_->setProfileName(name);
    vault_->setProfilePassword1(password);
    c.createProfile(vault_);
    if (!created)
        return false;
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault_);
    return c.setCurrentProfile(name, password) && waitFor([&] { return loaded; });
}

void VaultListOverEngineTest::initTestCase()
{
    edition::makeTest()->setBrandingName("LOCKVANEMORVANE");
    qx::core::ActionControllerLazyFactory::reset();
    qx::core::InstallPathSingleton::resetForTesting();
    const QString data = QDir::homePath() + "/vaultlist";
    QDir().mkpath(data);
    qx::core::InstallPathSingleton::setInstallPath(data, false);
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    QVERIFY(!c.isNull());
    bool started = false;
    QObject context;
    QObject::connect(c.data(), &BackupActionController::signal_engineStarted, &context, [&] { started = true; });
    c->setupEngine("1");
    c->startEngine();
    QVERIFY2(waitFor([&] { return started; }), "the engine did not start");
    QVERIFY2(openVault("Travel", "a secret"), "the vault did not open");
    MainControllerLockvane::setFolderChooserForTesting(&chosen);
}

void VaultListOverEngineTest::cleanupTestCase()
{
    MainControllerLockvane::setFolderChooserForTesting(nullptr);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    qx::test::stop();
}

void VaultListOverEngineTest::addBrowseDeleteRestoreCopyOpen()
{
    const QString source = QDir::homePath() + "/source";
    QVERIFY(writeFile(source + "/a.txt", "aaaa"));
    QVERIFY(writeFile(source + "/b.txt", "bb"));
    QVERIFY(writeFile(source + "/docs/c.txt", "ccc"));
    QVERIFY(writeFile(source + "/docs/inner/d.txt", "dddd d"));

    MainControllerLockvane controller(vault_);
    const QSharedPointer<FileListModelLockvane> model = controller.getFileListModel();
    QVERIFY2(waitFor([&] { return model->getCurrentDirectory().size() == 1; }), "the vault's folder not entered");
    QWidget window;
    window.resize(600, 400);
    auto* bar = new qx::view::widget::PathFinder(model->getCurrentDirectory(), &window);
    auto* list = new qx::view::LockvaneFileListWidget(model, &window);
    bar->setGeometry(0, 0, 600, 30);
    list->setGeometry(0, 30, 600, 370);
    QObject::connect(list, &qx::view::LockvaneFileListWidget::signal_droppedItem, &controller,
                     &MainControllerLockvane::slot_addFilesToVault);
    QObject::connect(model.data(), &FileListModelLockvane::signal_currentDirChanged, bar,
                     &qx::view::widget::PathFinder::slot_buildPath);
    QObject::connect(bar, &qx::view::widget::PathFinder::signal_folderSelected, &controller,
                     &MainControllerLockvane::slot_getSelectedFolder);
    QObject::connect(list, &QAbstractItemView::pressed, model.data(), &FileListModelLockvane::slot_fileSelected);
    QObject::connect(list, &qx::view::LockvaneFileListWidget::signal_filesListSelected, model.data(),
                     &FileListModelLockvane::slot_filesListSelected);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy added(&controller, &MainControllerLockvane::signal_dropCompleted);
    QSignalSpy hidden(&controller, &MainControllerLockvane::signal_hidePleaseWait);

    // Added through the list, into the folder shown.
    list->slot_vaultBoxDropped({QUrl::fromLocalFile(source + "/a.txt"), QUrl::fromLocalFile(source + "/b.txt"),
                                QUrl::fromLocalFile(source + "/docs")});
    QVERIFY2(waitFor([&] { return added.count() == 1; }), "the add run did not end");
    QVERIFY(added.at(0).at(0).toBool());
    QVERIFY2(waitFor([&] { return rows(*model) == QStringList({"docs", "a.txt", "b.txt"}); }), qPrintable(rows(*model).join(",")));
    const QStringList vaultPath = model->getCurrentDirectory();

    // Into docs, and back by the path bar.
    emit list->doubleClicked(rowNamed(*model, "docs"));
    QVERIFY2(waitFor([&] { return rows(*model) == QStringList({"inner", "c.txt"}); }), qPrintable(rows(*model).join(",")));
    QCOMPARE(model->getCurrentDirectory().size(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QPushButton*> buttons = bar->findChildren<QPushButton*>("buttonFolder");
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(1)->text(), QString("docs"));
    buttons.first()->click();
    QVERIFY2(waitFor([&] { return rows(*model) == QStringList({"docs", "a.txt", "b.txt"}); }), qPrintable(rows(*model).join(",")));
    QCOMPARE(model->getCurrentDirectory(), vaultPath);

    // Restored into a folder of the user, byte for byte; again over a
    // same-name folder, whose other file stays.
    const QString out = QDir::homePath() + "/out";
    QVERIFY(QDir().mkpath(out));
    s_chosen = out;
    list->selectionModel()->select(rowNamed(*model, "docs"),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    hidden.clear();
    controller.slot_actionRightClickRestore();
    QVERIFY2(waitFor([&] { return hidden.count() == 1; }), "the restore did not end");
    QCOMPARE(tree(out), QStringList({"docs/c.txt=ccc", "docs/inner/d.txt=dddd d"}));
    QVERIFY(writeFile(out + "/docs/mine.txt", "mine"));
    QVERIFY(writeFile(out + "/docs/c.txt", "changed"));
    hidden.clear();
    controller.slot_actionRightClickRestore();
    QVERIFY(waitFor([&] { return hidden.count() == 1; }));
    QCOMPARE(tree(out), QStringList({"docs/c.txt=ccc", "docs/inner/d.txt=dddd d", "docs/mine.txt=mine"}));

    // Copied: private read-only copies on the clipboard.
    const QString temporary = qx::core::InstallPathSingleton::getTemporaryRestorePath(false);
    list->selectionModel()->select(rowNamed(*model, "a.txt"),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    hidden.clear();
    controller.slot_actionCopy();
    QVERIFY(waitFor([&] { return hidden.count() == 1; }));
    const QList<QUrl> urls = QApplication::clipboard()->mimeData()->urls();
    QCOMPARE(urls, QList<QUrl>({QUrl::fromLocalFile(temporary + "/a.txt")}));
    QCOMPARE(readFile(temporary + "/a.txt"), QByteArray("aaaa"));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(temporary + "/a.txt").constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0400));

    // Opened by a double click: the address handed to the desktop.
    qx::test::clearOpenedUrls();
    hidden.clear();
    qx::test::ModalAnswer notice = qx::test::autoAnswerNextModal(QDialog::Accepted);
    emit list->pressed(rowNamed(*model, "b.txt"));
    emit list->doubleClicked(rowNamed(*model, "b.txt"));
    QVERIFY(notice.answered());
    QVERIFY(waitFor([&] { return hidden.count() == 1; }));
    QCOMPARE(qx::test::openedUrls(), QList<QUrl>({QUrl::fromLocalFile(temporary + "/b.txt")}));
    QCOMPARE(readFile(temporary + "/b.txt"), QByteArray("bb"));

    // Two items deleted.
    list->selectionModel()->select(rowNamed(*model, "a.txt"),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list->selectionModel()->select(rowNamed(*model, "b.txt"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    hidden.clear();
    qx::test::ModalAnswer confirm = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller.slot_actionDelete();
    QVERIFY(confirm.answered());
    QVERIFY2(waitFor([&] { return hidden.count() == 1; }), "the deletes did not end");
    QVERIFY2(waitFor([&] { return rows(*model) == QStringList({"docs"}); }), qPrintable(rows(*model).join(",")));

    // The stop removes the private copies.
    BackupActionController::getInstance()->stopEngine();
    QVERIFY(!QFileInfo::exists(temporary));
}

QX_TEST_CLASS(VaultListOverEngineTest)
#include "VaultListOverEngineTest.moc"
