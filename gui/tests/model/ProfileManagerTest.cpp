// The profile managers over the fake engine: the one each edition gets,
// their states after the engine's start, the end of the manager's installer
// and the start of the installed manager, what they announce, and the
// readers of a profile list.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupManagerInstallationModel.h"
#include "model/DesktopBackupInstallationModel.h"
#include "model/ModelLazyFactory.h"
#include "model/ProfileManagerFactory.h"
#include "model/ProfileModel.h"
#include "tools/PlatformInfo.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qx::core::BackupActionController;
using qx::fake::Answer;
using qx::model::AbstractProfileManager;
using qx::model::BackupManagerInstallationModel;
using qx::model::ProfileModel;

namespace {

// Two profiles of which B alone is the default. Tests that need the other case leave the fake's
// own answer for the list in place, which they expect to be read as no profile.
const wchar_t kTwoProfiles[] = L"<profiles><profile name=\"A\" isDefault=\"false\" doCrypt=\"false\" recovery=\"\"/>"
                               L"<profile name=\"B\" isDefault=\"true\" doCrypt=\"false\" recovery=\"\"/></profiles>";

// Filled by recordLaunch() and emptied in init(), which Qt Test runs before each test function and
// each data row, so a row sees its own launches.
QStringList s_launched;

// Takes the place of the real start of a program: it writes one line of the form "program
// arguments in folder" and reports success, so a test can compare the whole start as text without
// a process running.
bool recordLaunch(const QString& program, const QStringList& arguments, const QString& folder)
{
    s_launched << program + " " + arguments.join(' ') + " in " + folder;
    return true;
}

// Creates the missing folders first; a failure there shows when the file can't be opened. A short
// write counts as failure too, so callers wrap the call in QVERIFY.
bool writeFile(const QString& path, const QByteArray& content, bool executable)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    // Closing flushes the buffered content, so a script is complete on disk before it can be run.
    // The execute bit is added to the permissions the file already has.
    file.close();
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Sets just the fields the two list readers are tested on, plus a name by which a test can tell
// which profile was picked.
QSharedPointer<ProfileModel> profile(bool isDefault, ProfileModel::platform_t platform, bool available,
                                     const QString& name)
{
    const QSharedPointer<ProfileModel> p(new ProfileModel);
    p->setProfileName(name);
    p->setDefaultProfile(isDefault);
    p->setPlatform(platform);
    p->setAvailable(available);
    return p;
}

} // namespace

// The managers, models and controllers come from process-wide factories, so the fixture's main
// duty is to keep one row's objects out of the next. The temporary folder is the one thing it owns
// itself.
class ProfileManagerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void oneManagerPerEdition_data();
    void oneManagerPerEdition();
    void statesAfterTheEngineStart_data();
    void statesAfterTheEngineStart();
    void desktopStatesAnnounceNothing_data();
    void desktopStatesAnnounceNothing();
    void installerEnd_data();
    void installerEnd();
    void onlyABundlesOwnProgramIsStarted_data();
    void onlyABundlesOwnProgramIsStarted();
    void theInstalledManagerIsStarted();
    void whatIsAnnounced();
    void defaultProfileModel();
    void availableProfile();

  private:
    QTemporaryDir* root_ = nullptr;
};

void ProfileManagerTest::init()
{
    // The factories hand out the object they already hold. Without these resets a manager chosen
    // for the previous row's edition, with its state and connections, would be given to the next
    // row.
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    qx::model::ModelLazyFactory::release();
    edition::makeTest();
    s_launched.clear();
    // Installed before a test can end an installer, so that a start is recorded and not carried
    // out. theInstalledManagerIsStarted() takes it out again.
    BackupManagerInstallationModel::setLauncherForTesting(&recordLaunch);
    root_ = new QTemporaryDir;
    // A check that fails in init() keeps Qt Test from running the test function, so the tests use
    // root_ without asking whether the folder exists.
    QVERIFY(root_->isValid());
}

// Puts back the launcher and drops the shared objects even after a failed row, since Qt Test calls
// this then as well.
void ProfileManagerTest::cleanup()
{
    BackupManagerInstallationModel::setLauncherForTesting(nullptr);
    qx::model::ModelLazyFactory::release();
    qx::core::ActionControllerLazyFactory::reset();
    // Deleting the QTemporaryDir removes the folder with the bundles and records written into it.
    delete root_;
    root_ = nullptr;
}

void ProfileManagerTest::oneManagerPerEdition_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("made");
    QTest::newRow("backup") << int(qx::branding::IBranding::PRODUCT_LINE_BACKUP) << false
                            << "qx::model::BackupManagerInstallationModel";
    QTest::newRow("desktop") << int(qx::branding::IBranding::PRODUCT_LINE_BACKUP) << true
                             << "qx::model::DesktopBackupInstallationModel";
    // Here the factory returns null, which sends the test into its early branch.
    QTest::newRow("another line") << int(qx::branding::IBranding::PRODUCT_LINE_SYNC) << false << "";
}

void ProfileManagerTest::oneManagerPerEdition()
{
    QFETCH(int, line);
    QFETCH(bool, desktop);
    QFETCH(QString, made);
    // The edition stays changeable after it is made. Its fields are set before the first request
    // because the kind of manager is chosen at that request.
    const auto edition = edition::makeTest();
    edition->productLine = qx::branding::IBranding::ProductLine(line);
    edition->desktop = desktop;
    const QSharedPointer<AbstractProfileManager> manager = qx::model::ModelLazyFactory::getProfileManager();
    // The meta object gives the class of the object behind the abstract pointer, so the row checks
    // which manager was made and not just that there is one.
    QCOMPARE(manager.isNull() ? QString() : QString(manager->metaObject()->className()), made);
    if (manager.isNull()) {
        // Asked again: the edition may have become one with a manager.
        edition->productLine = qx::branding::IBranding::PRODUCT_LINE_BACKUP;
        QVERIFY(!qx::model::ModelLazyFactory::getProfileManager().isNull());
        return;
    }
    // The lazy factory keeps its manager and returns the same pointer again, while
    // ProfileManagerFactory, asked at the end, gives a different object.
    QCOMPARE(qx::model::ModelLazyFactory::getProfileManager(), manager);
    QCOMPARE(manager->getState(), qx::model::IPM_NOT_USED);
    // A desktop edition counts as installed before the engine has started and so has no
    // installation to ask about; the other manager begins the opposite way round.
    QCOMPARE(manager->isInstalled(), desktop);
    QCOMPARE(manager->installAsked(), !desktop);
    manager->setInstallAsked(false);
    QVERIFY(!manager->installAsked());
    QVERIFY(qx::model::ProfileManagerFactory::getProfileManager() != manager);
}

void ProfileManagerTest::statesAfterTheEngineStart_data()
{
    QTest::addColumn<bool>("usesManager");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("profiles");
    QTest::addColumn<int>("state");
    // The manager is reported as installed and profiles exist, yet the state stays 0: an edition
    // without a manager doesn't ask the engine about one.
    QTest::newRow("no manager in the edition") << false << true << true << 0;
    QTest::newRow("no manager, no profile") << false << false << false << 0;
    // Profiles make no difference until the manager is installed: with them the state is still 1,
    // and not 4 as in the last row.
    QTest::newRow("not installed") << true << false << true << 1;
    QTest::newRow("installed, no profile") << true << true << false << 3;
    QTest::newRow("installed, profiles") << true << true << true << 4;
}

void ProfileManagerTest::statesAfterTheEngineStart()
{
    QFETCH(bool, usesManager);
    QFETCH(bool, installed);
    QFETCH(bool, profiles);
    QFETCH(int, state);
    edition::makeTest()->manager = usesManager;
    // The answers have to be in place before the start is announced, because the manager questions
    // the engine while handling that signal.
    qx::fake::setAnswer("qxAPP_IsManagerInstalled",
                        Answer(installed ? L"<manager installed=\"true\" />" : L"<manager installed=\"false\" />"));
    if (profiles)
        qx::fake::setAnswer("qxBackup_ListProfilesExt", Answer(kTwoProfiles));
    // The manager has to exist before the signal is emitted, or nothing would receive it.
    const QSharedPointer<AbstractProfileManager> manager = qx::model::ModelLazyFactory::getProfileManager();
    QSignalSpy changed(manager.data(), &AbstractProfileManager::dataChanged);
    // The controller's own announcement reaches it.
    emit BackupActionController::getInstance()->signal_engineStarted();
    QCOMPARE(int(manager->getState()), state);
    QCOMPARE(manager->isInstalled(), state >= 3);
    // The flag depends on the profile list alone. The two rows with state 0 differ in it: false
    // with profiles, true without.
    QCOMPARE(manager->isDefaultProfile(), !profiles);
    QCOMPARE(changed.count(), 1);
    // This computer's profiles only.
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackup_ListProfilesExt").at(0).args.at(1)),
             QString("false"));
    // Counts the questions to the engine: one with a manager in the edition, none otherwise.
    QCOMPARE(int(qx::fake::calls("qxAPP_IsManagerInstalled").size()), usesManager ? 1 : 0);
}

void ProfileManagerTest::desktopStatesAnnounceNothing_data()
{
    QTest::addColumn<bool>("profiles");
    QTest::addColumn<int>("state");
    QTest::newRow("none") << false << 3;
    QTest::newRow("some") << true << 4;
}

void ProfileManagerTest::desktopStatesAnnounceNothing()
{
    QFETCH(bool, profiles);
    QFETCH(int, state);
    edition::makeTest()->desktop = true;
    // The one profile is marked unavailable and still leads to state 4, so at the start it is the
    // presence of a profile that counts.
    qx::fake::setAnswer("qxBackupDesktop_ListProfiles",
                        Answer(profiles ? L"<profiles><name available=\"false\">A</name></profiles>" : L"<profiles/>"));
    const QSharedPointer<AbstractProfileManager> manager = qx::model::ModelLazyFactory::getProfileManager();
    QSignalSpy changed(manager.data(), &AbstractProfileManager::dataChanged);
    // Called directly, because this manager isn't connected to the controller's signal, as the end
    // of the test shows.
    manager->slot_engineStarted();
    QCOMPARE(int(manager->getState()), state);
    QVERIFY(manager->isInstalled());
    QVERIFY(!manager->isDefaultProfile());
    QCOMPARE(changed.count(), 0);
    // Not the flow's to connect here: the controller's start reaches it not.
    manager->setState(qx::model::IPM_NOT_USED);
    // The state was put back first, so a manager that did react would show it by going to 4 or 3
    // again.
    emit BackupActionController::getInstance()->signal_engineStarted();
    QCOMPARE(manager->getState(), qx::model::IPM_NOT_USED);
}

void ProfileManagerTest::installerEnd_data()
{
    QTest::addColumn<bool>("profiles"); // at the engine's start
    QTest::addColumn<bool>("success");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("defaultFlag");
    QTest::addColumn<bool>("started");
    QTest::newRow("failure") << false << false << true << 2 << false << false;
    // A failed installer gives state 2 whether or not profiles were found at the start, and leaves
    // the default flag alone.
    QTest::newRow("failure with profiles") << true << false << true << 2 << false << false;
    QTest::newRow("success, no profile") << false << true << true << 3 << true << true;
    QTest::newRow("success, profiles") << true << true << true << 4 << false << true;
    // Without a path the installation still counts, with state 3 and the flag set, but there is no
    // program to start.
    QTest::newRow("success without path") << false << true << false << 3 << true << false;
}

void ProfileManagerTest::installerEnd()
{
    QFETCH(bool, profiles);
    QFETCH(bool, success);
    QFETCH(bool, withPath);
    QFETCH(int, state);
    QFETCH(bool, defaultFlag);
    QFETCH(bool, started);
    edition::makeTest()->manager = true;
    if (profiles)
        qx::fake::setAnswer("qxBackup_ListProfilesExt", Answer(kTwoProfiles));
    // The launch is compared as text, so the folder is resolved first; a temporary folder reached
    // through a link could otherwise be spelled in two ways.
    const QString folder = QDir(root_->path()).canonicalPath();
    const QString bundle = folder + "/Manager.app";
    // The program is there in all rows, so a row without a launch owes that to the failure or the
    // absent path.
    QVERIFY(writeFile(bundle + "/Contents/MacOS/Manager", "#!/bin/sh\n", true));
    const QSharedPointer<AbstractProfileManager> manager = qx::model::ModelLazyFactory::getProfileManager();
    manager->slot_engineStarted();
    // A flag the user changed since: kept unless a success without
    // profiles sets it.
    manager->setDefaultProfile(false);
    // Created after the start and the changed flag, both of which announce, so that the count of 1
    // belongs to the installer's end.
    QSignalSpy changed(manager.data(), &AbstractProfileManager::dataChanged);
    emit qx::core::AppActionController::getInstance()->signal_applicationInstallerEnd(success,
                                                                                       withPath ? bundle : QString());
    QCOMPARE(int(manager->getState()), state);
    QCOMPARE(manager->isDefaultProfile(), defaultFlag);
    QCOMPARE(changed.count(), 1);
    // The start uses the program inside the bundle, one argument, and the folder that holds the
    // bundle as working folder.
    QCOMPARE(s_launched, started ? QStringList(bundle + "/Contents/MacOS/Manager --manager-install in " + folder)
                                 : QStringList());
}

void ProfileManagerTest::onlyABundlesOwnProgramIsStarted_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("path"); // given in the event; "@" is the folder of the test
    QTest::addColumn<bool>("started");
    QTest::newRow("a program") << "program" << "@/Manager.app" << true;
    // The final separator is dropped: the expected launch line is the same as in the row above.
    QTest::newRow("given with a final separator") << "program" << "@/Manager.app/" << true;
    // The link leads to an executable file, and the manager still refuses it because it lies
    // outside the bundle's own content.
    QTest::newRow("a linked program") << "link" << "@/Manager.app" << false;
    QTest::newRow("a relative path") << "program" << "Manager.app" << false;
    QTest::newRow("no bundle there") << "program" << "@/Other.app" << false;
    // "empty" matches neither branch of the test, so the MacOS folder exists with nothing in it.
    QTest::newRow("a bundle without program") << "empty" << "@/Manager.app" << false;
    QTest::newRow("a file, not a bundle") << "program" << "@/Manager.app/Contents/MacOS/Manager" << false;
}

void ProfileManagerTest::onlyABundlesOwnProgramIsStarted()
{
    QFETCH(QString, layout);
    QFETCH(QString, path);
    QFETCH(bool, started);
    const QString folder = QDir(root_->path()).canonicalPath();
    const QString macos = folder + "/Manager.app/Contents/MacOS";
    QVERIFY(QDir().mkpath(macos));
    if (layout == "program") {
        QVERIFY(writeFile(macos + "/Manager", "#!/bin/sh\n", true));
    } else if (layout == "link") {
        QVERIFY(writeFile(folder + "/elsewhere/tool", "#!/bin/sh\n", true));
        QVERIFY(QFile::link(folder + "/elsewhere/tool", macos + "/Manager"));
    }
    // Made directly and not through the factory; the launcher is set for the class, so the
    // recording one serves this object too.
    BackupManagerInstallationModel manager;
    manager.slot_applicationInstallerEnd(true, path.replace("@", folder));
    QCOMPARE(s_launched, started ? QStringList(macos + "/Manager --manager-install in " + folder) : QStringList());
}

void ProfileManagerTest::theInstalledManagerIsStarted()
{
    // A stand-in manager that writes down how it was started.
    BackupManagerInstallationModel::setLauncherForTesting(nullptr);
    const QString folder = QDir(root_->path()).canonicalPath();
    const QString record = folder + "/record.txt";
    // The script writes its arguments and working folder to a ".part" file and then renames it.
    // The record thus appears complete, and the wait below can't catch it half written.
    QVERIFY(writeFile(folder + "/Manager.app/Contents/MacOS/Manager",
                      "#!/bin/sh\nprintf '%s|%s\\n' \"$*\" \"$(pwd)\" > \"" + record.toUtf8() + ".part\"\n"
                      "mv \"" + record.toUtf8() + ".part\" \"" + record.toUtf8() + "\"\n",
                      true));
    BackupManagerInstallationModel manager;
    manager.slot_applicationInstallerEnd(true, folder + "/Manager.app");
    // The manager runs as a separate process, so the test polls for its record, for up to 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 20000);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()).trimmed(), "--manager-install|" + folder);
}

// The bool form of setDefaultProfile() announces even when the value stays the same; the name and
// the state are stored silently.
void ProfileManagerTest::whatIsAnnounced()
{
    const QSharedPointer<AbstractProfileManager> manager = qx::model::ModelLazyFactory::getProfileManager();
    QSignalSpy changed(manager.data(), &AbstractProfileManager::dataChanged);
    manager->setDefaultProfile(true);
    manager->setDefaultProfile(true);
    QCOMPARE(changed.count(), 2);
    // The explicit QString selects the overload for a name. A bare literal would convert to bool
    // and set the flag instead.
    manager->setDefaultProfile(QString("Work"));
    manager->setState(qx::model::IPM_INSTALLED_WITH_PROFILE);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(manager->getDefaultProfile(), QString("Work"));

    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    using qx::core::RequestResult;
    emit c->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED, RequestResult());
    QCOMPARE(changed.count(), 3);
    // A loaded profile is announced when its result carries no error. This fatal result and the
    // list request after it leave the count at 3.
    emit c->signal_requestProcessed(qx::core::REQ_PROFILE_LOADED,
                                    RequestResult::fromValue("1", "FATAL", "no", true));
    emit c->signal_requestProcessed(qx::core::REQ_LIST_PROFILES, RequestResult());
    QCOMPARE(changed.count(), 3);
}

void ProfileManagerTest::defaultProfileModel()
{
    // The expectations below hold on a Mac, whose system number is 2, since the default profile is
    // looked for among those of this computer's platform.
    QCOMPARE(qx::tools::getOsType(), 2);
    using List = QList<QSharedPointer<ProfileModel> >;
    QVERIFY(AbstractProfileManager::getDefaultProfileModel(List()).isNull());
    const List list{profile(false, ProfileModel::PLATFORM_MAC, true, "plain"),
                    profile(true, ProfileModel::PLATFORM_WIN32, true, "other computer"),
                    profile(true, ProfileModel::PLATFORM_MAC, false, "this one"),
                    profile(true, ProfileModel::PLATFORM_MAC, true, "second")};
    // The first default of this platform wins. That it is unavailable doesn't matter, and
    // "second", which also fits, comes too late.
    QCOMPARE(AbstractProfileManager::getDefaultProfileModel(list)->getProfileName(), QString("this one"));
    // The first two entries fail for different reasons: "plain" isn't a default and "other
    // computer" has another platform.
    QVERIFY(AbstractProfileManager::getDefaultProfileModel(list.mid(0, 2)).isNull());
}

// One available profile is enough, whatever its platform or default flag: "b" is a Linux profile
// and not the default, and still counts.
void ProfileManagerTest::availableProfile()
{
    using List = QList<QSharedPointer<ProfileModel> >;
    QVERIFY(!AbstractProfileManager::hasAvailableProfile(List()));
    QVERIFY(!AbstractProfileManager::hasAvailableProfile(List{profile(true, ProfileModel::PLATFORM_MAC, false, "a")}));
    QVERIFY(AbstractProfileManager::hasAvailableProfile(
        List{profile(true, ProfileModel::PLATFORM_MAC, false, "a"), profile(false, ProfileModel::PLATFORM_LINUX, true, "b")}));
}

QX_TEST_CLASS(ProfileManagerTest)
#include "ProfileManagerTest.moc"
