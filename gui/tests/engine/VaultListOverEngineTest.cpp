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
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "engine/OverEngine.h"
#include "engine/VaultOverEngine.h"
#include "model/BackupProfileModel.h"
#include "model/FileListModelLockvane.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ViewSupport.h"
#include "vault/VaultRows.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/ClashQuestion.h"
#include "view/vault/PathFinder.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using qx::controller::MainControllerLockvane;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::model::FileListModelLockvane;
using qx::test::readFile;
using qx::test::waitFor;
using qx::test::writeFile;

namespace vaultlistengine {

using qx::test::startWithVault;
using vaultlist::rowNamed;
using vaultlist::rowNames;

// Both hooks are installed as plain function pointers, which cannot capture, so what they hand
// back lives at namespace scope. Set this before starting a restore; chosen() reads it at the
// moment it is called.
QString s_chosen;

// The questions on clashing names: their texts, and the answer given.
QStringList s_questions;
// Read anew for each question, so a value set before a restore holds for every clash in that run
// and for later runs until it is changed.
int s_answer = qx::view::ClashQuestion::Refuse;

// Takes the place of the user at a clash: the question's text is kept for later checks, then the
// preset answer is returned without the dialog being run here.
int answerQuestion(qx::view::ClashQuestion* question)
{
    s_questions << question->label()->text();
    return s_answer;
}

QString chosen(QWidget*, const QString&)
{
    return s_chosen;
}

// "relative=content" of every file below the folder, sorted.
QStringList tree(const QString& folder)
{
    QStringList files;
    // Hidden files are included so that a leftover dot file from a restore would show up in the
    // comparison. Folders themselves are not listed, so an empty one leaves no trace in the
    // result.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // For the folder /out, the file /out/docs/c.txt holding ccc becomes "docs/c.txt=ccc".
        files << QDir(folder).relativeFilePath(path) + "=" + QString::fromUtf8(readFile(path));
    }
    // QDirIterator promises no order, so the list is sorted before it can be compared with a fixed
    // one.
    files.sort();
    return files;
}

// Adds the files to the vault's folder through the controller; true when
// the run ended well and the list shows the names.
bool addFiles(MainControllerLockvane& controller, const QList<QUrl>& urls, const QStringList& listed)
{
    const QSharedPointer<FileListModelLockvane> model = controller.getFileListModel();
    // The path has one entry once the vault's own folder is entered. Before that, currentId()
    // would not yet name the folder the files should go to.
    if (!waitFor([&] { return model->getCurrentDirectory().size() == 1; }))
        return false;
    // The spy exists before the run starts, so a signal sent during the call itself is counted
    // too.
    QSignalSpy added(&controller, &MainControllerLockvane::signal_dropCompleted);
    controller.slot_addFilesToVault(model->currentId(), urls);
    // The order matters: added.at(0) may be read only once the count is 1, and the rows are
    // awaited separately because the list may refresh after the run has reported its end.
    return waitFor([&] { return added.count() == 1; }) && added.at(0).at(0).toBool() &&
           waitFor([&] { return rowNames(*model) == listed; });
}

const char* const kFullDrive = "/mnt/QXFULL";

// In a mount namespace of its own: a vault file restored over the user's
// file of the same name on a full tmpfs fails, is reported, and leaves the
// user's file as it was. Should the question on the clash come (the drive
// may fail before it), it is answered "Keep both", never "Replace".
int fullDriveChild(int, char**)
{
    // The first tmpfs covers /mnt, so the mount point can be created without touching the
    // machine's own /mnt. The second, 256 KiB, is the drive to be filled. The chain stops at the
    // first failure, so errno belongs to that call.
    if (::mount("none", "/mnt", "tmpfs", 0, "size=1m,mode=0755") != 0 || ::mkdir(kFullDrive, 0755) != 0 ||
        ::mount("none", kFullDrive, "tmpfs", 0, "size=256k,mode=0755") != 0) {
        std::printf("cannot mount a tmpfs: %s\n", std::strerror(errno));
        // A value of its own keeps a machine that forbids mounts apart from a real failure, which
        // returns 1.
        return qx::test::kNoMounts;
    }
    const QString source = QDir::homePath() + "/fullsource";
    // At 128 KiB the file would fit on the empty 256 KiB drive, so it is the filler written later
    // that leaves no room for it.
    if (!writeFile(source + "/a.txt", QByteArray(128 * 1024, 'v'))) {
        std::printf("no source\n");
        return 1;
    }
    const QSharedPointer<qx::model::BackupProfileModel> vault =
        startWithVault(QDir::homePath() + "/fullchild", "Full");
    if (vault.isNull()) {
        std::printf("the vault did not open\n");
        return 1;
    }
    // Failure is assumed; the one place that sets 0 is the final check on the user's file and the
    // report.
    int status = 1;
    {
        // The inner scope destroys the controller before the engine is stopped below.
        MainControllerLockvane controller(vault);
        const QSharedPointer<FileListModelLockvane> model = controller.getFileListModel();
        if (!addFiles(controller, {QUrl::fromLocalFile(source + "/a.txt")}, {"a.txt"})) {
            std::printf("the file was not added\n");
        } else {
            // The user's file, then the drive filled up.
            const QString mine = QString(kFullDrive) + "/a.txt";
            // Written while there is still room; after the filler, the user's file itself could
            // not be created.
            writeFile(mine, "mine");
            QFile filler(QString(kFullDrive) + "/filler");
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(4096, 'f');
            // QFile buffers its writes, so write() alone could succeed with the drive already
            // full. flush() pushes each 4096-byte block to the drive, and the loop ends at the
            // first block that does not fit.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            s_chosen = kFullDrive;
            MainControllerLockvane::setFolderChooserForTesting(&chosen);
            s_answer = qx::view::ClashQuestion::KeepBoth;
            MainControllerLockvane::setQuestionAnswererForTesting(&answerQuestion);
            // This child has no list view, so the selection goes straight to the model. Row 0 is
            // a.txt, the sole row, as addFiles() has just confirmed.
            model->slot_filesListSelected({model->index(0, 0)});
            QSignalSpy hidden(&controller, &MainControllerLockvane::signal_hidePleaseWait);
            QString reported;
            QTimer answering;
            // A modal dialog runs its own event loop inside the restore call, and the timer still
            // fires there. Every 20 ms it looks for such a dialog, keeps the text of its "info"
            // label and accepts it, so the call can return.
            QObject::connect(&answering, &QTimer::timeout, [&] {
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    for (QLabel* label : dialog->findChildren<QLabel*>("info"))
                        reported = label->text();
                    dialog->accept();
                }
            });
            // Must be running before the restore starts, since a dialog shown inside that call
            // would otherwise wait for an answer.
            answering.start(20);
            controller.slot_actionRightClickRestore();
            // Both conditions are awaited together because the end of the wait display and the
            // report may come in either order.
            const bool ended = waitFor([&] { return hidden.count() == 1 && !reported.isEmpty(); });
            const QByteArray after = readFile(mine);
            std::printf("ended %d (%d hidden, %d questions), reported \"%s\", the user's file \"%s\", the drive %s\n",
                        ended, int(hidden.count()), int(s_questions.size()), qPrintable(reported),
                        after.left(16).constData(),
                        qPrintable(QDir(kFullDrive)
                                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                       .join(',')));
            // Named as not restored.
            const QString said =
                AppActionController::translate("QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR") +
                "\n" +
                AppActionController::translate("QT_QJ_RESTORE_NOT_RESTORED")
                    .replace("%1", "1")
                    .replace("%2", "a.txt");
            // The report has to begin with the translated text naming one item, a.txt; startsWith
            // leaves room for further detail after it.
            if (ended && after == "mine" && reported.startsWith(said))
                status = 0;
        }
    }
    qx::test::stop();
    if (status == 0)
        std::printf("ok\n");
    return status;
}
// The name registered here is the one the test below passes to runWithPrivateMounts(); the two
// must stay the same.
QX_TEST_CHILD(VaultFullDriveChild, fullDriveChild)

} // namespace vaultlistengine

using namespace vaultlistengine;

class VaultListOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void addBrowseDeleteRestoreCopyOpen();

    void aFailedRestoreOnAFullDriveLeavesTheUsersFile();

  private:
    // Opened once in initTestCase() and used by the long test's controller. The full drive test
    // opens a vault of its own in the child.
    QSharedPointer<qx::model::BackupProfileModel> vault_;
};

void VaultListOverEngineTest::initTestCase()
{
    vault_ = startWithVault(QDir::homePath() + "/vaultlist", "Travel");
    QVERIFY2(!vault_.isNull(), "the vault did not open");
    MainControllerLockvane::setFolderChooserForTesting(&chosen);
    MainControllerLockvane::setQuestionAnswererForTesting(&answerQuestion);
}

void VaultListOverEngineTest::cleanupTestCase()
{
    // The hooks are static on the controller class and outlive this object, so they are taken out
    // here.
    MainControllerLockvane::setFolderChooserForTesting(nullptr);
    MainControllerLockvane::setQuestionAnswererForTesting(nullptr);
    // The lazily made login model is shared too, so its profile is replaced by a null one before
    // the engine stops.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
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
    QVERIFY2(waitFor([&] { return model->getCurrentDirectory().size() == 1; }),
             "the vault's folder not entered");
    QWidget window;
    window.resize(600, 400);
    // The bar is built from the path as it is now; later changes reach it through
    // signal_currentDirChanged, connected below.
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
    // A press tells the model which file is meant, which is why opening b.txt further down emits
    // pressed before doubleClicked.
    QObject::connect(list, &QAbstractItemView::pressed, model.data(),
                     &FileListModelLockvane::slot_fileSelected);
    QObject::connect(list, &qx::view::LockvaneFileListWidget::signal_filesListSelected, model.data(),
                     &FileListModelLockvane::slot_filesListSelected);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy added(&controller, &MainControllerLockvane::signal_dropCompleted);
    // Cleared before each later action, so that a count of 1 means the end of that action and not
    // of an earlier one.
    QSignalSpy hidden(&controller, &MainControllerLockvane::signal_hidePleaseWait);

    // Added through the list, into the folder shown.
    list->slot_vaultBoxDropped({QUrl::fromLocalFile(source + "/a.txt"),
                                QUrl::fromLocalFile(source + "/b.txt"),
                                QUrl::fromLocalFile(source + "/docs")});
    QVERIFY2(waitFor([&] { return added.count() == 1; }), "the add run did not end");
    QVERIFY(added.at(0).at(0).toBool());
    QVERIFY2(waitFor([&] {
                 return rowNames(*model) == QStringList({"docs", "a.txt", "b.txt"});
             }),
             qPrintable(rowNames(*model).join(",")));
    const QStringList vaultPath = model->getCurrentDirectory();

    // Into docs, and back by the path bar.
    emit list->doubleClicked(rowNamed(*model, "docs"));
    QVERIFY2(waitFor([&] {
                 return rowNames(*model) == QStringList({"inner", "c.txt"});
             }),
             qPrintable(rowNames(*model).join(",")));
    QCOMPARE(model->getCurrentDirectory().size(), 2);
    // Buttons of the previous path may still await deleteLater(). Deleting them now keeps
    // findChildren() from counting them beside the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QPushButton*> buttons = bar->findChildren<QPushButton*>("buttonFolder");
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons.at(1)->text(), QString("docs"));
    // The first button stands for the vault's folder and the second for docs, so this click goes
    // up one level.
    buttons.first()->click();
    QVERIFY2(waitFor([&] {
                 return rowNames(*model) == QStringList({"docs", "a.txt", "b.txt"});
             }),
             qPrintable(rowNames(*model).join(",")));
    QCOMPARE(model->getCurrentDirectory(), vaultPath);

    // Restored into a folder of the user, byte for byte; again over a
    // same-name folder, whose other file stays: its changed file is asked
    // about, and replaced.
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
    // c.txt now differs from the vault's copy while d.txt is unchanged, and mine.txt has no
    // counterpart in the vault. One question is therefore expected, about c.txt.
    QVERIFY(writeFile(out + "/docs/c.txt", "changed"));
    hidden.clear();
    s_questions.clear();
    s_answer = qx::view::ClashQuestion::Replace;
    // The selection is still docs and the chosen folder still out, so this repeats the first
    // restore over its own result.
    controller.slot_actionRightClickRestore();
    QVERIFY(waitFor([&] { return hidden.count() == 1; }));
    QCOMPARE(s_questions.size(), 1);
    QVERIFY2(s_questions.at(0).contains("docs/c.txt"), qPrintable(s_questions.at(0)));
    QCOMPARE(tree(out), QStringList({"docs/c.txt=ccc", "docs/inner/d.txt=dddd d", "docs/mine.txt=mine"}));
    // Restored again over identical files: nothing to ask.
    hidden.clear();
    controller.slot_actionRightClickRestore();
    QVERIFY(waitFor([&] { return hidden.count() == 1; }));
    // The list of questions was not cleared, so a size of 1 is the earlier question and shows that
    // no new one came.
    QCOMPARE(s_questions.size(), 1);
    // Looks at the top level with hidden entries included: neither a second copy of docs nor a
    // working file may remain beside it.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList({"docs"}));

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
    // The mask 07777 drops the file type but keeps the special bits, so the mode must be exactly
    // 0400: readable by the owner, with no other permission.
    QCOMPARE(status.st_mode & 07777, mode_t(0400));

    // Opened by a double click: the address handed to the desktop.
    qx::test::clearOpenedUrls();
    hidden.clear();
    // Armed before the double click, because the notice is modal and would hold up the emit until
    // answered.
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
    // Select without Clear adds b.txt to the selection; ClearAndSelect, as used for a.txt, would
    // drop the first row again.
    list->selectionModel()->select(rowNamed(*model, "b.txt"),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    hidden.clear();
    qx::test::ModalAnswer confirm = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller.slot_actionDelete();
    QVERIFY(confirm.answered());
    // One hide signal is expected for the whole batch, not one for each item.
    QVERIFY2(waitFor([&] { return hidden.count() == 1; }), "the deletes did not end");
    QVERIFY2(waitFor([&] { return rowNames(*model) == QStringList({"docs"}); }),
             qPrintable(rowNames(*model).join(",")));

    // The stop removes the private copies.
    BackupActionController::getInstance()->stopEngine();
    // The folder itself must be gone, not merely the copies of a.txt and b.txt in it.
    QVERIFY(!QFileInfo::exists(temporary));
}

void VaultListOverEngineTest::aFailedRestoreOnAFullDriveLeavesTheUsersFile()
{
    // The mounts are made in a child with a private mount namespace, so this process and the
    // machine do not see them. A skip reason is checked before the outcome, so that missing mount
    // rights do not count as a failure.
    const qx::test::ChildOutcome outcome = qx::test::runWithPrivateMounts("VaultFullDriveChild");
    if (!outcome.skipReason.isEmpty())
        QSKIP(qPrintable(outcome.skipReason));
    QVERIFY2(outcome.passed, qPrintable(outcome.said));
}

QX_TEST_CLASS(VaultListOverEngineTest)
#include "VaultListOverEngineTest.moc"
