// ctest-label: engine
// The settings views over the real libqxBackup, in this run's fresh HOME:
// the restore dialog over the backup device's tree after a real backup (the
// items listed, one folder checked, a folder chosen, OK), its request
// restoring that folder byte for byte through restoreFromIdList; and the
// manager installation offer following whatever installer end the engine
// sends.
#include "engine/EngineTestSupport.h"
#include "support/FolderTreeFixtures.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/InstallPathSingleton.h"
#include "model/BackupManagerInstallationModel.h"
#include "model/BackupOptionsModel.h"
#include "model/ModelLazyFactory.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "model/RestoreModel.h"
#include "model/SyncStartModel.h"
#include "view/frame/TreeViewWidget.h"
#include "view/settings/BackupManagerOptionInstall.h"
#include "view/settings/RestoreWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>

#include <qxBackup.h>

using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::InstallPathSingleton;
using qx::model::ModelLazyFactory;

namespace settingsovereng {

// The longest any single wait on the engine or the tree may take, in milliseconds. qWaitFor
// returns as soon as its condition holds, so the full minute is spent only when a step fails.
const int kWaitMs = 60000;

// A null answer becomes a null QString, which counts as empty and differs from "SUCCESS". In
// backUp it therefore fails the check after CreateProfile but passes the one after
// UpdateCurrentProfile.
QString answerText(const wchar_t* answer)
{
    return answer ? QString::fromWCharArray(answer) : QString();
}

// The row of that name below the parent, or an invalid index.
QModelIndex rowNamed(const QAbstractItemModel& model, const QModelIndex& parent, const QString& name)
{
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (model.index(row, 0, parent).data().toString() == name)
            return model.index(row, 0, parent);
    return QModelIndex();
}

// "" or what went wrong: the engine started on the data folder through the
// controller, a profile open whose file rule backs up the source, one
// backup of it to its end.
QString backUp(const QString& data, const QString& source)
{
    InstallPathSingleton::setInstallPath(data, false);
    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    if (controller.isNull())
        return "no controller";
    bool started = false;
    bool loaded = false;
    // Receiver for the lambdas below, which capture locals by reference. Its destruction on any
    // return path disconnects them, so a later signal cannot reach variables that are gone.
    QObject context;
    QObject::connect(controller.data(), &BackupActionController::signal_requestProcessed, &context,
                     [&](qx::core::lastRequestType_t kind, qx::core::RequestResult) {
                         // Each flag latches: once set, a later signal of another kind does not
                         // clear it before the wait looks at it.
                         started = started || kind == qx::core::REQ_ENGINE_STARTED;
                         loaded = loaded || kind == qx::core::REQ_PROFILE_LOADED;
                     });
    controller->setupEngine("1");
    controller->startEngine();
    // qWaitFor runs the event loop, which lets signals queued for this thread arrive while it
    // waits.
    if (!QTest::qWaitFor([&] { return started; }, kWaitMs))
        return "no engine_started";
    if (answerText(qxBackup_CreateProfile(L"restore", L"", nullptr)) != "SUCCESS")
        return "the profile was not made";
    qxBackup_SetCurrentProfile(L"restore", L"");
    if (!QTest::qWaitFor([&] { return loaded; }, kWaitMs))
        return "the profile was not loaded";
    // A new profile already targets the home folder. Without this clearing, the backup would take
    // in far more than the source.
    qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
    qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", source.toStdWString().c_str(), true);
    // The edited profile is read out whole and handed back as the current one. The copy in the
    // wstring keeps the text independent of whatever the engine returned it from.
    const std::wstring profile = qxBackup_ReadProfile(nullptr);
    // Success is an empty answer here, unlike the "SUCCESS" of the profile's creation.
    if (!answerText(qxBackup_UpdateCurrentProfile(profile.c_str())).isEmpty())
        return "the sources were not set";
    const QSharedPointer<qx::model::SyncStartModel> progress = ModelLazyFactory::getSyncStartModel();
    QString status;
    // An empty status stands for "not ended yet", so the wait below finishes at the first
    // non-empty one, good or bad.
    QObject::connect(progress.data(), &qx::model::SyncStartModel::signal_syncEnded, &context,
                     [&](QString ended) { status = ended; });
    controller->startSync(progress);
    if (!QTest::qWaitFor([&] { return !status.isEmpty(); }, kWaitMs))
        return "no end of the backup";
    // Only COMPLETE counts as success. Any other end is passed on in the text, which the test
    // prints when it fails.
    return status == "COMPLETE" ? QString() : "the backup ended " + status;
}

// Opens the rows along the path (each read from the engine) and returns the
// last one; invalid when a row is missing or its read does not end.
QModelIndex openAlong(qx::view::TreeViewWidget& view, const QStringList& names)
{
    const QAbstractItemModel& model = *view.model();
    QModelIndex at;
    for (const QString& name : names) {
        QModelIndex next;
        // The row is looked up afresh at each poll, because a level's rows may arrive some time
        // after its parent was expanded. An invalid parent, as in the first round, means the top
        // level.
        if (!QTest::qWaitFor([&] { return (next = rowNamed(model, at, name)).isValid(); }, kWaitMs))
            return QModelIndex();
        at = next;
        // The last row is expanded too, so the caller can wait for that folder's own children
        // without opening it again.
        view.expand(at);
    }
    return at;
}

// The options' targets as the restore request carries them.
QString targetsOf(const qx::model::BackupOptionsModel& options)
{
    QDomDocument document;
    QDomElement targets = document.createElement("targets");
    document.appendChild(targets);
    const QDomNodeList list = options.getTargets();
    // A deep copy is imported because appending the node itself would move it out of the options'
    // own document and so change the targets being read.
    for (int i = 0; i < list.count(); ++i)
        targets.appendChild(document.importNode(list.at(i), true));
    // An indent of -1 adds no whitespace between the elements.
    return document.toString(-1);
}

// Carries the path to chooseTheFolder, a plain function that cannot capture it. It must be set
// before the browse button is clicked.
QString s_chosenFolder;

QString chooseTheFolder(QWidget*, const QString&)
{
    return s_chosenFolder;
}

// Stands in for the launcher of the installation model: it starts no process and answers true.
bool noLaunch(const QString&, const QStringList&, const QString&)
{
    return true;
}

} // namespace settingsovereng

// QTest runs init before and cleanup after each test. Both reset the process-wide singletons, so
// neither test starts from the controllers or install path of the other.
class SettingsViewsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void restoreDialogOverARealBackup();
    void managerInstallationFollowsTheEngine();
};

void SettingsViewsOverEngineTest::init()
{
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    edition::makeTest();
}

// Runs even when a failed check has returned early from the test, so the engine and the chooser
// are dealt with here and not at the end of the test body.
void SettingsViewsOverEngineTest::cleanup()
{
    qx::view::RestoreWidget::setFolderChooserForTesting(nullptr);
    const QSharedPointer<BackupActionController> controller = BackupActionController::getInstance();
    if (!controller.isNull()) {
        // The engine is stopped, then torn down, while the controller is still held; the factory
        // is reset only after that.
        controller->stopEngine();
        controller->tearDownEngine();
    }
    qxBackup_ClearLastError();
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    // The empty pointer takes back the manager that the installation test put into the factory.
    ModelLazyFactory::setProfileManagerForTesting(QSharedPointer<qx::model::AbstractProfileManager>());
}

void SettingsViewsOverEngineTest::restoreDialogOverARealBackup()
{
    QTemporaryDir root(QDir::homePath() + "/restore-dialog-XXXXXX");
    // The canonical path has its symbolic links resolved. The same text serves as backup source,
    // as the way through the device's tree and as the expected restore path.
    const QString base = QDir(root.path()).canonicalPath();
    // Each letter has its own size and content, from 700 bytes of 'a' to 2200 bytes of 'f', so two
    // files swapped by the restore would be noticed. The songs are there to be left out.
    for (int i = 0; i < 6; ++i) {
        QVERIFY(qx::test::writeFile(QString("%1/source/Letters/letter%2.txt").arg(base).arg(i),
                                    QByteArray(700 + i * 300, char('a' + i))));
        QVERIFY(qx::test::writeFile(QString("%1/source/Music/song%2.txt").arg(base).arg(i),
                                    QByteArray(512, 'm')));
    }
    // Both folders lie beside the source, not in it, so neither the backup's own data nor the
    // restored files belong to what is backed up.
    QVERIFY(QDir().mkpath(base + "/device"));
    QVERIFY(QDir().mkpath(base + "/restored"));
    const QString problem = settingsovereng::backUp(base + "/device", base + "/source");
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The dialog over the device's tree, as the vault's main window opens it.
    const QSharedPointer<qx::model::BackupOptionsModel> options = qx::test::localOptionsWithTargets({});
    qx::view::RestoreWidget dialog(options, qx::model::ETREE_DEVICE, nullptr);
    dialog.initRestorePopup();
    dialog.setRestoreToOriginalLocation(false, true);
    settingsovereng::s_chosenFolder = base + "/restored";
    qx::view::RestoreWidget::setFolderChooserForTesting(&settingsovereng::chooseTheFolder);
    dialog.show();

    // The items are listed: the source's path below the device's root.
    QStringList path = (base + "/source").split('/', Qt::SkipEmptyParts);
    // Splitting drops the empty part before the leading slash: "/home/u/x/source" gives home, u,
    // x, source, and Letters comes last.
    path << "Letters";
    qx::view::TreeViewWidget& view = *dialog.treeView();
    const QModelIndex letters = settingsovereng::openAlong(view, path);
    QVERIFY2(letters.isValid(), "the backed-up folder is not in the device's tree");
    QVERIFY(QTest::qWaitFor(
        [&] { return settingsovereng::rowNamed(*view.model(), letters, "letter3.txt").isValid(); },
        settingsovereng::kWaitMs));
    QPushButton* ok = dialog.findChild<QPushButton*>("okButton");
    // With nothing checked OK is off. The check alone turns it on below, before a folder is
    // chosen.
    QVERIFY(!ok->isEnabled());

    // One folder checked by its box.
    view.scrollTo(letters);
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    // The rectangle is in viewport coordinates and is taken after the scroll, since a row out of
    // sight would put the click outside the viewport.
    option.rect = view.visualRect(letters);
    // The style only reserves room for a check box when the option announces one; without that
    // flag there would be no box to aim at.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = letters.data().toString();
    const QRect box = view.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QVERIFY(QTest::qWaitFor([&] { return ok->isEnabled(); }, settingsovereng::kWaitMs));

    // The folder chosen, then OK.
    dialog.findChild<QPushButton*>("fileBrowseButton")->click();
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getRestoreModel()->getPath(), base + "/restored");

    // The caller's request: the checked targets and the dialog's folder.
    const QSharedPointer<qx::model::RestoreModel> request = dialog.getRestoreModel();
    // The dialog was given these options, so the box checked in its tree must show up in their
    // targets.
    request->setTargets(settingsovereng::targetsOf(*options));
    // The restored files are read straight after this call, with no wait between, so the restore
    // must be finished when it returns.
    QVERIFY2(BackupActionController::getInstance()->restoreFromIdList(ModelLazyFactory::getSyncStartModel(),
                                                                      request, "SPFS", true),
             qPrintable(request->getTargets()));
    const QStringList restored = qx::test::filesBelow(base + "/restored");
    // Six are the letters alone; the songs would make it twelve. The count also keeps the loop
    // below from passing on an empty list.
    QCOMPARE(restored.size(), 6);
    for (const QString& file : restored) {
        QVERIFY2(file.startsWith("Letters/"), qPrintable(file));
        QCOMPARE(qx::test::readFile(base + "/restored/" + file),
                 qx::test::readFile(base + "/source/" + file));
    }
}

void SettingsViewsOverEngineTest::managerInstallationFollowsTheEngine()
{
    // The application services as the program's start-up sets them up, for
    // the shipped edition (whose manager has an install folder).
    QTemporaryDir data(QDir::homePath() + "/manager-XXXXXX");
    // The engine takes a writable argv, so the path is kept in a buffer of its own that lives
    // until the end of the test. The array ends with a null pointer, as main's does.
    QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    char* argv[] = {program.data(), nullptr};
    const std::wstring folder = data.path().toStdWString();
    const QString setup = QString::fromWCharArray(
        qxAPP_Setup(folder.c_str(), L"MorvaneBackup.app", 1, argv, L"LOCKVANEBRELLON"));
    QVERIFY2(setup.contains("started=\"true\""), qPrintable(setup));
    AppActionController::attachToEngine();
    qxAPP_Start(folder.c_str(), L"LOCKVANEBRELLON", L"1", L"1.1.00000");

    qx::model::BackupManagerInstallationModel::setLauncherForTesting(&settingsovereng::noLaunch);
    const QSharedPointer<qx::model::BackupManagerInstallationModel> manager(
        new qx::model::BackupManagerInstallationModel);
    manager->setState(qx::model::IPM_NOT_INSTALLED);
    // The manager goes into the factory before the offer is built, with its state already set to
    // not installed, and the offer is then expected to show.
    ModelLazyFactory::setProfileManagerForTesting(manager);
    std::unique_ptr<QWidget> panel(new QWidget);
    auto* offer = new qx::view::BackupManagerOptionInstall(panel.get());
    QPushButton* button = offer->findChild<QPushButton*>("installButton");
    // The panel is never shown, so isVisible would be false in any case. isHidden tells whether
    // the offer itself was hidden.
    QVERIFY(!offer->isHidden());

    int ends = 0;
    bool succeeded = false;
    QObject context;
    QObject::connect(AppActionController::getInstance().data(),
                     &AppActionController::signal_applicationInstallerEnd, &context, [&](bool success) {
                         ++ends;
                         succeeded = success;
                     });
    // Armed before the click, because a modal message would otherwise block the test with nobody
    // to close it. Its limit matches the wait for the installer's end.
    qx::test::ModalAnswer message = qx::test::autoAnswerNextModal(QDialog::Accepted, 120000);
    button->click();
    QVERIFY(!button->isEnabled());
    QVERIFY2(QTest::qWaitFor([&] { return ends > 0; }, 120000), "the engine sent no installer end");
    // A little more event handling after the first end, so that a second end or a late message
    // would be caught by the checks below.
    QTest::qWait(50);

    QCOMPARE(ends, 1);
    qInfo("the engine's installer ended in %s", succeeded ? "success" : "failure");
    // Both ends are accepted, and the view must match the one that came: success hides the offer
    // without a message, while failure shows a message and leaves the offer ready for another try.
    if (succeeded) {
        QVERIFY(offer->isHidden());
        QVERIFY(!message.answered());
    } else {
        QVERIFY(message.answered());
        QVERIFY2(!message.text().isEmpty(), "the failure message is empty");
        QVERIFY(button->isEnabled());
        QVERIFY(!offer->isHidden());
    }
    // The widgets go first, then the controller is detached, then the services are torn down: the
    // reverse of the order in which they were set up.
    panel.reset();
    AppActionController::detachFromEngine();
    qxAPP_TearDown();
    qx::model::BackupManagerInstallationModel::setLauncherForTesting(nullptr);
}

QX_TEST_CLASS(SettingsViewsOverEngineTest)

#include "SettingsViewsOverEngineTest.moc"
