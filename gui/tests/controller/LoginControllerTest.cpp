// The backup editions' login flow over the fake engine: the chooser or the
// silent opening of a command-line profile, the engine's answers, the
// fatal messages and the quit.
#include "controller/ControllerTestSupport.h"
#include "controller/LoginSignals.h"
#include "support/MemoryCredentialStore.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "controller/LoginController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "core/QxApplication.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using qx::controller::LoginController;
using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::QxApplication;
using qx::fake::Answer;
using qx::model::ProfileModel;

namespace {

// The name goes into the XML unescaped, so it must not contain characters such as & or quotes. The
// names used in these tests have none.
std::wstring profileDocument(const QString& name)
{
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">\n"
                   "  <profileinfo uid=\"uid-" + name + "\" creationDate=\"20240102T030405\">\n"
                   "    <login name=\"" + name + "\" hostPlatform=\"mac\" hostId=\"host-1\" />\n"
                   "    <encryption doCrypt=\"true\" recovery=\"hint\" />\n"
                   "  </profileinfo>\n  <options><syncRules /></options>\n</profile>\n")
        .toStdWString();
}

// The controller's signals in order, and the profile the engine was asked
// to load ("load(name,password)").
class Log : public logintest::LoginSignals {
  public:
    // Must be constructed before the controller is initialized, or the first signals go
    // unrecorded.
    explicit Log(LoginController* c) : LoginSignals(c) {}

    // The loads are put in front of the signals, whatever the real order was. That is why the row
    // "chosen, wrong then right" expects "load(Home,typed)" before "chooser", although the chooser
    // came first. The loads are read from the fake engine, so they cover the whole test and not
    // just this controller.
    QStringList all()
    {
        QStringList out;
        for (const qx::fake::Call& call : qx::fake::calls("qxBackup_SetCurrentProfile"))
            out << "load(" + QString::fromStdWString(call.args.at(0)) + "," +
                       QString::fromStdWString(call.args.at(1)) + ")";
        return out + lines;
    }
};

QSharedPointer<ProfileModel> listed(const QString& name, bool available)
{
    QSharedPointer<ProfileModel> p(new ProfileModel);
    p->setProfileName(name);
    p->setAvailable(available);
    return p;
}

} // namespace

// Each test builds a controller from a command line, records its signals in a Log and plays the
// engine's answers by emitting signal_requestProcessed. The login model, the command line, the
// credential store and gquit are global, which is why init() and cleanup() set them back.
class LoginControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void firstAvailableOfTheName();
    void paths_data();
    void paths();
    void failedReadOfACommandLineProfileQuits();
    void optionsFileMissingQuits();
    void syncLinePlaceholderIsAStoredRandomSecret();
    void sameBehaviourWhateverTheState();

  private:
    QSharedPointer<LoginController> make(const QStringList& arguments);

    QSharedPointer<edition::TestEdition> m_edition;
    QScopedPointer<QTemporaryDir> m_install;
    QSharedPointer<qx::test::MemoryCredentialStore> m_store;
};

void LoginControllerTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
    m_edition = edition::makeTest();
    m_install.reset(new QTemporaryDir);
    qx::core::InstallPathSingleton::setInstallPath(m_install->path(), false);
    // Secrets go to a store in memory, where a test can look at them and make the store
    // unreachable, and the user's real store is left alone.
    m_store.reset(new qx::test::MemoryCredentialStore);
    qx::core::DesktopSettings::setCredentialStore(m_store);
    QxApplication::commandLine = qx::parser::CommandLineParser();
    // The login model is shared by the whole program and is not released here. A profile or
    // password left by the previous test has to be taken out by hand.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<ProfileModel>());
    qx::model::ModelLazyFactory::getLoginProfileModel()->setTypedPassword(QString());
    qx::fake::setAnswer("qxBackup_ListProfiles",
                        Answer(L"<profiles><name>Work</name><name>Home</name></profiles>"));
    // "Gone" is not listed and cannot be read.
    qx::fake::setAnswer("qxBackup_ReadProfile", [](const qx::fake::Call& call) {
        const QString name = QString::fromStdWString(call.args.at(0));
        // All names but "Gone" get a valid document, even "a/b". The error expected for "a/b" in
        // paths() must therefore come from the check of the name and not from a failed read.
        if (name == QLatin1String("Gone"))
            return Answer::error(L"1", L"FATAL", L"Profile doesn't exist (or bad xml)");
        return Answer(profileDocument(name));
    });
    gquit = false;
}

void LoginControllerTest::cleanup()
{
    if (gquit)
        controllertest::forgetQuit();
    gquit = false;
    qx::core::ProfileSettings::resetForTesting();
    qx::core::DesktopSettings::setCredentialStore(QSharedPointer<qx::core::ICredentialStore>());
    QxApplication::commandLine = qx::parser::CommandLineParser();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
}

// Parses first, because the controller is to find the profile and password of the command line
// when it starts. Each call gives a separate controller.
QSharedPointer<LoginController> LoginControllerTest::make(const QStringList& arguments)
{
    QxApplication::commandLine.parse(QStringList{QStringLiteral("MorvaneBackup")} + arguments);
    return QSharedPointer<LoginController>(new LoginController);
}

void LoginControllerTest::firstAvailableOfTheName()
{
    const auto first = listed("Work", false);
    const auto second = listed("Work", true);
    const auto third = listed("Work", true);
    QList<QSharedPointer<ProfileModel> > list{listed("Home", true), first, second, third};
    // The first "Work" is skipped because it is not available, and the third is not reached, so
    // the second wins. The comparison is exact, so "work" finds nothing, and a name with no
    // available entry gives a null pointer.
    QCOMPARE(LoginController::findAvailableProfile(list, "Work"), second);
    QVERIFY(LoginController::findAvailableProfile(list, "work").isNull());
    QVERIFY(LoginController::findAvailableProfile({first}, "Work").isNull());
}

// Each path: the command line, the engine's answers to the load (kinds
// emitted once the controller is initialized), the log.
void LoginControllerTest::paths_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QList<int> >("answers");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("silent");

    QTest::newRow("no profile named") << QStringList() << QString() << QList<int>() << QStringList{"chooser"}
                                      << false;
    // A name that is not in the engine's list leads to the chooser, without a load and without an
    // error, and the mode does not become silent.
    QTest::newRow("unknown profile") << QStringList{"--profile=Nowhere", "--pwd=x"} << QString() << QList<int>()
                                     << QStringList{"chooser"} << false;
    // "../Work" is compared as a whole with the listed names. It is not reduced to "Work", so no
    // path from the command line reaches the engine.
    QTest::newRow("a path as profile") << QStringList{"--profile=../Work", "--pwd=x"} << QString()
                                       << QList<int>() << QStringList{"chooser"} << false;
    QTest::newRow("named, loaded") << QStringList{"--profile=Work", "--pwd=right"} << QString()
                                   << QList<int>{8}
                                   << QStringList{"load(Work,right)", "language", "wait", "main"} << true;
    // The profile was listed, so its load was tried without the chooser. After the refusal the
    // chooser appears, but the mode still counts as silent.
    QTest::newRow("named, wrong password") << QStringList{"--profile=Work", "--pwd=wrong"} << QString()
                                           << QList<int>{51}
                                           << QStringList{"load(Work,wrong)", "language", "wait", "chooser"}
                                           << true;
    // Two answers but one load: the test emits the second answer itself, without opening the
    // profile again. The first answer leaves the chooser in place with a password error, and the
    // second goes on to the main window.
    QTest::newRow("chosen, wrong then right")
        << QStringList() << QString("Home") << QList<int>{51, 8}
        << QStringList{"load(Home,typed)", "chooser", "wait", "unwait", "error(password)", "main"} << false;
    QTest::newRow("chosen, not one path component")
        << QStringList() << QString("a/b") << QList<int>()
        << QStringList{"chooser", "wait", "unwait", "error(name)"} << false;
    // Without a command-line profile a failed read is no end: the chooser
    // reports it.
    QTest::newRow("chosen, read refused") << QStringList() << QString("Gone") << QList<int>()
                                          << QStringList{"chooser", "wait", "unwait", "error(name)"} << false;
    // The controller reacts to a successful load even if it did not request one, so the main
    // window opens although nothing was chosen here.
    QTest::newRow("another window's load") << QStringList() << QString() << QList<int>{8}
                                           << QStringList{"chooser", "main"} << false;
}

void LoginControllerTest::paths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, chosen);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, log);
    QFETCH(bool, silent);

    const auto c = make(arguments);
    Log recorder(c.data());
    c->intialize(false);
    if (!chosen.isEmpty()) {
        // Does what the chooser would do: it puts the profile and the typed password into the
        // shared login model, then calls the slot, which takes both from there.
        const QSharedPointer<ProfileModel> profile(new qx::model::BackupProfileModel);
        profile->setProfileName(chosen);
        qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
        qx::model::ModelLazyFactory::getLoginProfileModel()->setTypedPassword("typed");
        c->slot_openProfile();
    }
    // The answers are emitted one by one in the row's order. The numbers are cast to the request
    // type, and the result is a default one, so the kind alone decides the path.
    for (int kind : answers)
        emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::lastRequestType_t(kind),
                                                                             qx::core::RequestResult());
    QCOMPARE(recorder.all(), log);
    QCOMPARE(c->isSilentMode(), silent);
    // Neither a wrong password nor a bad name may end the program in these paths. The quitting
    // cases have their own tests below.
    QVERIFY(!gquit);
    // The command-line password is gone once the engine answered.
    if (!answers.isEmpty())
        QVERIFY(QxApplication::commandLine.getLoginPolicy()->password.isEmpty());
    // The settings of a profile opened are those of its folder only.
    if (log.contains(QStringLiteral("main")) && !chosen.isEmpty())
        QVERIFY(qx::core::ProfileSettings::fileName().contains("/" + chosen + "/"));
}

void LoginControllerTest::failedReadOfACommandLineProfileQuits()
{
    // The counter is on the heap and shared because the answer function is stored by the fake
    // engine, and its copies must count together. Reads 1 and 2 succeed, so "Work" is listed as
    // available, and read 3 is the one that fails.
    const auto reads = std::make_shared<int>(0);
    qx::fake::setAnswer("qxBackup_ReadProfile", [reads](const qx::fake::Call& call) {
        // Listed (two reads), then refused when opened.
        if (++*reads > 2)
            return Answer::error(L"1", L"FATAL", L"Profile doesn't exist (or bad xml)");
        return Answer(profileDocument(QString::fromStdWString(call.args.at(0))));
    });
    const auto c = make({"--profile=Work", "--pwd=secret"});
    Log recorder(c.data());
    // Set up before the controller starts, because the message box blocks inside intialize() until
    // it is answered.
    controllertest::ModalSequence answer({QMessageBox::Ok});
    c->intialize(true);
    QCOMPARE(answer.classes(), QStringList{"QMessageBox"});
    QVERIFY(!answer.timedOut());
    QVERIFY(gquit);
    // There is no "chooser" in the log: with a profile named on the command line the error ends
    // the program instead. The engine is not asked to load anything after the failed read.
    QCOMPARE(recorder.all(), QStringList({"language", "wait", "unwait", "error(name)"}));
    QCOMPARE(int(qx::fake::calls("qxBackup_SetCurrentProfile").size()), 0);
}

void LoginControllerTest::optionsFileMissingQuits()
{
    const auto c = make({});
    Log recorder(c.data());
    c->intialize(false);
    // Has to be in place before the emit, since the message is shown, and answered, while the
    // signal is being handled.
    controllertest::ModalSequence answer({QDialog::Accepted});
    emit BackupActionController::getInstance()->signal_requestProcessed(qx::core::REQ_OPTIONS_FILE_MISSING,
                                                                         qx::core::RequestResult());
    QCOMPARE(answer.classes(), QStringList{"qx::view::MessageDialog"});
    // The quit comes from the event loop, after the message.
    QVERIFY(!gquit);
    QTRY_VERIFY(gquit);
}

// This program has no action controller of the sync product line, so only
// the secret itself can be shown.
void LoginControllerTest::syncLinePlaceholderIsAStoredRandomSecret()
{
    // The store must hold the same text the function returned, under "placeholder/" and the
    // profile's name. This is what lets a later run find the secret again.
    const QString secret = LoginController::placeholderPassword("Work");
    QCOMPARE(secret.size(), 32);
    QCOMPARE(m_store->entries.value("placeholder/Work"), secret);
    // One per profile, the same each time.
    QCOMPARE(LoginController::placeholderPassword("Work"), secret);
    // Different profiles must not share a secret, so the profile's name alone selects it.
    QVERIFY(LoginController::placeholderPassword("Home") != secret);
    // A store out of reach: a secret for the process still.
    m_store->reachable = false;
    // "Trip" has not been used before, so its secret is made while the store cannot be reached.
    // The second call must return the same text, which can then come from the process's memory
    // alone.
    const QString away = LoginController::placeholderPassword("Trip");
    QCOMPARE(away.size(), 32);
    QCOMPARE(LoginController::placeholderPassword("Trip"), away);
}

void LoginControllerTest::sameBehaviourWhateverTheState()
{
    for (bool state : {false, true}) {
        const auto c = make({"--profile=Work", "--pwd=p"});
        Log recorder(c.data());
        // Called in place of intialize(), it starts the same silent opening for both values. The
        // signals are compared without all(), because the fake engine is not reset between the two
        // rounds and its loads would add up.
        c->changeState(state);
        QCOMPARE(recorder.lines, QStringList({"language", "wait"}));
        QVERIFY(c->isSilentMode());
        // Empties the command line, so the second round's make() parses into a new parser and not
        // on top of the first round's values.
        QxApplication::commandLine = qx::parser::CommandLineParser();
    }
}

QX_TEST_CLASS(LoginControllerTest)
#include "LoginControllerTest.moc"
