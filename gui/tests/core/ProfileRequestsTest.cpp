// The backup controller's profile requests and profile events over the fake
// engine: the listings, creation results, deletion, opening and the login
// it reports, the password change's outcomes, log-off and the saves it
// holds back, the default profile of this computer.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"

#include <QSignalSpy>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::fake::Answer;
using qx::model::BackupProfileModel;
using qx::model::ProfileModel;

namespace {

// A profile document as the engine writes it, with a stored online
// password when one is given.
std::wstring profileDocument(const QString& name, const QString& onlinePassword = QString(),
                             const QString& hint = "stored hint")
{
    QString online;
    // With no password the online element is left out entirely, so the document describes a
    // profile that has no stored online account, not one with an empty password.
    if (!onlinePassword.isEmpty())
        online = "<online login=\"me@example.org\" password=\"" + onlinePassword + "\" providerID=\"2\" />";
    // The values go in unescaped, so a name or hint holding a quote, "<" or "&" would break the
    // XML. The uid follows from the name: "Trip" gives "uid-Trip". The declaration line is spelled
    // so that tests which embed the document in an event can remove it by exact text; change both
    // together.
    return QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<profile version=\"2\">\n"
                   "  <profileinfo uid=\"uid-" + name + "\" creationDate=\"20240102T030405\">\n"
                   "    <login name=\"" + name + "\" hostPlatform=\"mac\" hostId=\"host-1\" />\n"
                   "    <stats dataSize=\"2048\" fileCount=\"3\" lastBackupDate=\"20240105T000000\" />\n"
                   "    <encryption doCrypt=\"true\" recovery=\"" + hint + "\" />\n" + online +
                   "  </profileinfo>\n  <options><syncRules /></options>\n</profile>\n")
        .toStdWString();
}

QString text(const std::wstring& s)
{
    return QString::fromStdWString(s);
}

// The index counts the calls of this one function, starting at 0. If there were fewer calls, at()
// throws std::out_of_range, which stops the run instead of failing one comparison.
QStringList argsOf(const std::string& function, std::size_t index = 0)
{
    const std::vector<qx::fake::Call> calls = qx::fake::calls(function);
    QStringList args;
    for (const std::wstring& arg : calls.at(index).args)
        args << text(arg);
    return args;
}

// Returned as int because QCOMPARE wants both sides of the same type, and the tests compare with
// plain int literals.
int callCount(const std::string& function)
{
    return int(qx::fake::calls(function).size());
}

// The controller's signals of this group, in order, as text.
class Recorder {
  public:
    // The lambdas are tied to context_, so the connections end with the recorder and a controller
    // that outlives it cannot call into a dead object. Create the recorder before the action under
    // test: earlier signals are lost.
    explicit Recorder(BackupActionController* c)
    {
        QObject::connect(c, &BackupActionController::signal_requestProcessed, &context_,
                         [this](lastRequestType_t kind, RequestResult r) {
                             // The four texts go through one arg() call, so a percent sign inside
                             // a message is not taken for a place marker. A success with an empty
                             // message leaves a trailing space, as in "kind 9 ok 0 SUCCESS ", and
                             // the expected texts must keep it.
                             lines << QString("kind %1 %2 %3 %4 %5")
                                          .arg(int(kind))
                                          .arg(r.isError() ? "error" : "ok", r.getCode(), r.getCriticity(),
                                               r.getMessage());
                         });
        QObject::connect(c, &BackupActionController::signal_loggedIn, &context_, [this] { lines << "loggedIn"; });
        QObject::connect(c, &BackupActionController::signal_loggedOff, &context_, [this] { lines << "loggedOff"; });
        // The flag is written as a number: false gives "onlineCondition 0".
        QObject::connect(c, &BackupActionController::signal_processBackupOnlineCondition, &context_,
                         [this](bool start) { lines << QString("onlineCondition %1").arg(start); });
        // The brackets make an empty result visible. A successful change reads "pwdChange []".
        QObject::connect(c, &BackupActionController::signal_pwdChangeResult, &context_,
                         [this](const QString& result) { lines << "pwdChange [" + result + "]"; });
        QObject::connect(c, &BackupActionController::signal_profileDeleted, &context_,
                         [this] { lines << "profileDeleted"; });
        QObject::connect(c, &BackupActionController::signal_mailerSettingsLoad, &context_,
                         [this](QSharedPointer<ProfileModel> p) { lines << "mailerLoad " + p->getProfileName(); });
        QObject::connect(c, &BackupActionController::signal_mailerSettingsUnload, &context_,
                         [this] { lines << "mailerUnload"; });
        QObject::connect(c, &BackupActionController::signal_selectedProfileChanged, &context_,
                         [this](QSharedPointer<ProfileModel> p) { lines << "selected " + p->getProfileName(); });
    }

    QStringList lines;

  private:
    // Declared after lines so that it is destroyed first: the connections are gone before the list
    // they append to.
    QObject context_;
};

} // namespace

// Qt Test runs init and cleanup around each test function and around each row of a _data function,
// so no row sees the calls, answers or models of the one before it.
class ProfileRequestsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void anEmptyListIsStillReported();
    void anUnreadableProfileIsLeftOut();
    void aRefusedListingReportsNothing();
    void creationResults_data();
    void creationResults();
    void deletionAnswersWhetherTheEngineTookIt();
    void profileLoaded_data();
    void profileLoaded();
    void engineNeedUpdateIsNoLogin();
    void wrongPassword();
    void passwordChange_data();
    void passwordChange();
    void aRefusedFirstStepStillAnswers();
    void aWrongPasswordAfterTheChangeIsALoginFailure();
    void passwordsReachNoLog();
    void noSaveWhileLoggingOff();
    void stopSavesAProfileWhoseSetupIsDone_data();
    void stopSavesAProfileWhoseSetupIsDone();
    void summaryWithoutProfileDoesNothing();
    void defaultProfileEntry_data();
    void defaultProfileEntry();

  private:
    QSharedPointer<BackupActionController> controller();
    // Makes a backup profile named so the current one.
    QSharedPointer<BackupProfileModel> openProfile(const QString& name);
    void deliver(const QString& event);
};

// The controller and the models are shared instances reached through factories, so both are
// dropped here together with the fake engine's state. A test that needs another edition setting
// changes it after this, before it asks for the controller.
void ProfileRequestsTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    qx::model::ModelLazyFactory::release();
    edition::makeTest();
}

// Qt Test calls this even when the test failed and returned early, so a half-finished test does
// not leave its controller or current profile behind.
void ProfileRequestsTest::cleanup()
{
    ActionControllerLazyFactory::reset();
    qx::model::ModelLazyFactory::release();
}

QSharedPointer<BackupActionController> ProfileRequestsTest::controller()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    // QVERIFY expands to a bare return on failure, which a function returning a value cannot
    // contain; the lambda gives it a void function. A failure is recorded, but the null pointer is
    // still returned to the caller.
    [&] { QVERIFY(!c.isNull()); }();
    return c;
}

// The returned pointer shares the object that the login model holds, so a test can read from it
// what the controller wrote into the current profile.
QSharedPointer<BackupProfileModel> ProfileRequestsTest::openProfile(const QString& name)
{
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setProfileName(name);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(profile);
    return profile;
}

// Queues one event and runs the poll slot by hand in place of the timer. The signals it causes are
// in the recorder on return, without an event loop. Events delivered by separate calls are
// therefore handled one after the other.
void ProfileRequestsTest::deliver(const QString& event)
{
    qx::fake::pushEvent(event.toStdWString());
    controller()->slot_pollerTimer();
}

void ProfileRequestsTest::anEmptyListIsStillReported()
{
    const auto c = controller();
    Recorder recorder(c.data());
    QList<QSharedPointer<ProfileModel> > list;
    c->listProfiles(list);
    QVERIFY(list.isEmpty());
    // The request is reported as a success with nothing in the list, so a listener waiting for the
    // listing is answered even when there are no profiles.
    QCOMPARE(recorder.lines, QStringList({"kind 9 ok 0 SUCCESS "}));
    QCOMPARE(callCount("qxBackup_ReadProfile"), 0);
}

void ProfileRequestsTest::anUnreadableProfileIsLeftOut()
{
    qx::fake::setAnswer("qxBackup_ListProfiles", Answer(L"<profiles><name>Work</name><name>Broken</name>"
                                                        L"<name>Cut</name><name>Home</name></profiles>"));
    // The answer depends on the name asked for: "Broken" is refused by the engine, "Cut" is a
    // document that ends after 120 characters, inside its profileinfo tag, and the other two are
    // whole. This covers both ways a read can fail, the engine's error and unparsable XML.
    qx::fake::setAnswer("qxBackup_ReadProfile", [](const qx::fake::Call& call) {
        if (call.args.at(0) == L"Broken")
            return Answer::error(L"1", L"FATAL", L"Profile doesn't exist (or bad xml)");
        if (call.args.at(0) == L"Cut")
            return Answer(profileDocument("Cut").substr(0, 120));
        return Answer(profileDocument(text(call.args.at(0))));
    });
    const auto c = controller();
    Recorder recorder(c.data());
    QList<QSharedPointer<ProfileModel> > list;
    c->listProfiles(list);
    // Of four names, two stay, in the order of the listing. A bad profile neither ends the loop
    // nor leaves an empty entry in its place.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->getProfileName(), QString("Work"));
    QCOMPARE(list.at(1)->getProfileName(), QString("Home"));
    QCOMPARE(list.at(1)->getProfileHint(), QString("stored hint"));
    // The list is typed on the base class, but its entries must be backup profiles, since code
    // that casts them down would otherwise get null.
    QVERIFY(!list.at(0).dynamicCast<BackupProfileModel>().isNull());
    // One success for the whole listing; the two failed reads are not reported one by one.
    QCOMPARE(recorder.lines, QStringList({"kind 9 ok 0 SUCCESS "}));
    // The refused read was cleared: the last profile was read.
    QCOMPARE(callCount("qxBackup_ReadProfile"), 4);
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void ProfileRequestsTest::aRefusedListingReportsNothing()
{
    qx::fake::setAnswer("qxBackup_ListProfiles", Answer::error(L"1", L"FATAL", L"Can't list profiles"));
    const auto c = controller();
    Recorder recorder(c.data());
    QList<QSharedPointer<ProfileModel> > list;
    // The list starts with one entry so that the check below can tell "left untouched" from
    // "cleared": a refused listing keeps the size at 1.
    list << QSharedPointer<ProfileModel>(new ProfileModel);
    c->listProfiles(list);
    QCOMPARE(list.size(), 1);
    // Unlike an empty listing, a refused one sends no result at all, so a caller cannot wait for
    // the signal to learn of the refusal.
    QVERIFY(recorder.lines.isEmpty());
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void ProfileRequestsTest::creationResults_data()
{
    QTest::addColumn<QString>("answer"); // "error": an error document
    // The exact text the Recorder writes, with the trailing space on success.
    QTest::addColumn<QString>("reported");
    QTest::newRow("created") << "SUCCESS" << "kind 5 ok 0 SUCCESS ";
    QTest::newRow("exists") << "EXISTING" << "kind 5 error 65719 MEDIUM Profile already exist";
    QTest::newRow("disk full") << "DISK_FULL" << "kind 5 error 65761 MEDIUM Error disk full";
    QTest::newRow("failed") << "FAILED" << "kind 5 error 65737 MEDIUM Profile creation error";
    // A word the controller does not know must end as an error with the same code as "FAILED", not
    // pass as a success. The error document in the next row takes the same way out.
    QTest::newRow("unknown word") << "UNKNOW" << "kind 5 error 65737 MEDIUM Profile creation error";
    QTest::newRow("error document") << "error" << "kind 5 error 65737 MEDIUM Profile creation error";
}

void ProfileRequestsTest::creationResults()
{
    QFETCH(QString, answer);
    QFETCH(QString, reported);
    if (answer == "error")
        qx::fake::setAnswer("qxBackup_CreateProfile", Answer::error(L"1", L"FATAL", L"Call qxStart"));
    else
        qx::fake::setAnswer("qxBackup_CreateProfile", Answer(answer.toStdWString()));
    const auto c = controller();
    Recorder recorder(c.data());
    const QSharedPointer<ProfileModel> profile(new ProfileModel);
    profile->setProfileName("Trip");
    // Both password fields are filled as a form would do it, but the engine is given one password:
    // the call checked below has three arguments, name, password and hint.
    profile->setProfilePassword1("new secret");
    profile->setProfilePassword2("new secret");
    profile->setProfileHint("the hint");
    c->createProfile(profile);
    QCOMPARE(recorder.lines, QStringList({reported}));
    QCOMPARE(argsOf("qxBackup_CreateProfile"), QStringList({"Trip", "new secret", "the hint"}));
    // The creation's word is no error document: nothing is cleared.
    QCOMPARE(callCount("qxBackup_ClearLastError"), 0);
}

// The return value tells whether the engine accepted the request; that the deletion is over comes
// later as an event. The two are checked apart: no signal has been recorded before the first
// event.
void ProfileRequestsTest::deletionAnswersWhetherTheEngineTookIt()
{
    const auto c = controller();
    Recorder recorder(c.data());
    const QSharedPointer<ProfileModel> profile(new ProfileModel);
    profile->setProfileName("Old");
    QVERIFY(c->deleteProfile(profile));
    QCOMPARE(argsOf("qxBackup_DeleteProfile"), QStringList({"Old"}));

    qx::fake::setAnswer("qxBackup_DeleteProfile", Answer::error(L"1", L"FATAL", L"Can't delete profile"));
    QVERIFY(!c->deleteProfile(profile));
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
    // A null profile is answered with false before the engine is reached, which is why the count
    // below stays at 2 after three requests.
    QVERIFY(!c->deleteProfile(QSharedPointer<ProfileModel>()));
    QCOMPARE(callCount("qxBackup_DeleteProfile"), 2);

    // The end and the error event both give profileDeleted, so a listener learns that the deletion
    // is over, not that it succeeded.
    deliver("<event type=\"deleteprofile_end\" />");
    deliver("<event type=\"deleteprofile_error\" />");
    QCOMPARE(recorder.lines, QStringList({"profileDeleted", "profileDeleted"}));
}

void ProfileRequestsTest::profileLoaded_data()
{
    QTest::addColumn<bool>("current");       // a current profile is open
    QTest::addColumn<QString>("onlinePassword"); // stored in the loaded profile
    QTest::addColumn<bool>("mail");          // the edition backs up mail programs
    QTest::addColumn<QStringList>("reported");
    // The order counts: the login is announced first, then the online condition, and the request's
    // own result comes last, when the listeners of the first two have already run.
    const QStringList login{"loggedIn", "onlineCondition 0", "kind 8 ok 0 SUCCESS "};
    // Without a current profile there is nothing to fill in, so no login is announced, but the
    // request is still answered.
    QTest::newRow("no current profile") << false << "" << false << QStringList({"kind 8 ok 0 SUCCESS "});
    QTest::newRow("current profile") << true << "" << false << login;
    // The signals are the same as without a stored password. The difference shows in the engine
    // calls, which the test checks by itself.
    QTest::newRow("stored online password") << true << "c2VjcmV0" << false << login;
    // The mail settings come before the login, so they are loaded by the time loggedIn is
    // received.
    QTest::newRow("mail edition") << true << "" << true << QStringList({"mailerLoad Trip"}) + login;
}

void ProfileRequestsTest::profileLoaded()
{
    QFETCH(bool, current);
    QFETCH(QString, onlinePassword);
    QFETCH(bool, mail);
    QFETCH(QStringList, reported);
    edition::makeTest()->mail = mail;
    QSharedPointer<BackupProfileModel> profile;
    if (current)
        profile = openProfile("Trip");
    const auto c = controller();
    Recorder recorder(c.data());
    QString event = text(profileDocument("Trip", onlinePassword));
    // An XML declaration may stand only at the very start of a document. Left inside the event
    // element, it would make the whole event unparsable.
    event.replace("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n", "");
    deliver("<event type=\"profile_loaded\">" + event + "</event>");

    QCOMPARE(recorder.lines, reported);
    // The event fills the object that was already current instead of putting a new one in its
    // place, so pointers held elsewhere see the loaded values.
    if (current) {
        QCOMPARE(profile->getUid(), QString("uid-Trip"));
        QCOMPARE(profile->getNumberOfFile(), QString("3"));
        // The stored password comes back as it stands in the document: "c2VjcmV0" in, "c2VjcmV0"
        // out.
        QCOMPARE(profile->getOnlinePwd(), onlinePassword);
    }
    if (onlinePassword.isEmpty()) {
        QCOMPARE(callCount("qxBackup_OnlineSetInfo"), 0);
    } else {
        // No login of this run: the engine takes the profile's own account.
        QCOMPARE(callCount("qxBackup_OnlineSetInfo"), 1);
        QCOMPARE(argsOf("qxBackup_OnlineSetInfo"), QStringList({"", "(null)", "(null)"}));
    }
}

// The mail edition is chosen so that a stray mailerLoad would show. The event is sent first
// without a current profile, where it must do nothing, then with one, where it carries a profile
// holding an online password that must not start an online login.
void ProfileRequestsTest::engineNeedUpdateIsNoLogin()
{
    edition::makeTest()->mail = true;
    const auto c = controller();
    Recorder recorder(c.data());
    deliver("<event type=\"engine_need_update\" />");
    QVERIFY(recorder.lines.isEmpty());

    const QSharedPointer<BackupProfileModel> profile = openProfile("Trip");
    QString event = text(profileDocument("Trip", "c2VjcmV0"));
    event.replace("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n", "");
    deliver("<event type=\"engine_need_update\">" + event + "</event>");
    // The profile and the mail settings follow; no login, no online login.
    QCOMPARE(profile->getUid(), QString("uid-Trip"));
    QCOMPARE(recorder.lines, QStringList({"mailerLoad Trip"}));
    QCOMPARE(callCount("qxBackup_OnlineSetInfo"), 0);
}

void ProfileRequestsTest::wrongPassword()
{
    openProfile("Trip");
    const auto c = controller();
    Recorder recorder(c.data());
    QVERIFY(c->setCurrentProfile("Trip", "typed"));
    QCOMPARE(argsOf("qxBackup_SetCurrentProfile"), QStringList({"Trip", "typed"}));
    deliver("<event type=\"wrong_password\" />");
    // A wrong password arrives as a result without an error code. Listeners have to recognise it
    // by its kind, 51, since isError() is false here.
    QCOMPARE(recorder.lines, QStringList({"kind 51 ok 0 SUCCESS "}));

    // A refusal by the engine itself is given back at once as false, while a wrong password is
    // known only when its event arrives.
    qx::fake::setAnswer("qxBackup_SetCurrentProfile", Answer::error(L"1", L"FATAL", L"Bad profile name"));
    QVERIFY(!c->setCurrentProfile("/", "typed"));
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void ProfileRequestsTest::passwordChange_data()
{
    // What the engine answers: the event after reopening with the old
    // password, the change itself, the read-back.
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("changeRefused");
    QTest::addColumn<bool>("readBackFails");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("calls"); // of the engine, after the reopening
    // The texts are in the form the test builds from the recorded calls: the function's name, then
    // its arguments in parentheses, joined by commas.
    const QStringList change{"qxBackup_ChangeCurrentProfilePassword(new secret,new hint)"};
    // The update is listed without its argument, a whole profile document. Its content is checked
    // apart, through the hint it must carry.
    const QStringList stored{"qxBackup_UpdateCurrentProfile", "qxBackup_ReadProfile(Trip)"};
    // The reopening failed, so the change must not be attempted: no engine call is expected after
    // the event.
    QTest::newRow("wrong old password") << "wrong_password" << false << false << "WRONG_PWD" << QStringList();
    QTest::newRow("changed") << "profile_loaded" << false << false << "" << change + stored;
    // An engine that needs an update has still accepted the old password, so this event continues
    // the change just as profile_loaded does.
    QTest::newRow("changed, engine needing an update")
        << "engine_need_update" << false << false << "" << change + stored;
    // After a refused change nothing is saved or read back; the one further call clears the
    // engine's error.
    QTest::newRow("change refused") << "profile_loaded" << true << false << "CHANGE_PWD_ERROR"
                                    << change + QStringList({"qxBackup_ClearLastError"});
    // The password is already changed and the save already sent when the read fails, so the result
    // is still the empty text of a success, with a warning in the log instead.
    QTest::newRow("read-back fails") << "profile_loaded" << false << true << "" << change + stored +
                                                                                     QStringList({"qxBackup_ClearLastError"});
}

// The change runs in two steps. The call reopens the profile with the old password; the event that
// answers this lets the controller change the password, save the profile and read it back.
void ProfileRequestsTest::passwordChange()
{
    QFETCH(QString, event);
    QFETCH(bool, changeRefused);
    QFETCH(bool, readBackFails);
    QFETCH(QString, result);
    QFETCH(QStringList, calls);
    const QSharedPointer<BackupProfileModel> profile = openProfile("Trip");
    profile->setProfilePasswordOld("old secret");
    profile->setProfilePassword1("new secret");
    // The old and the new hint differ so that the profile shows at the end whether the new one was
    // taken over.
    profile->setProfileHint("old hint");
    profile->setProfileHintNew("new hint");
    if (changeRefused)
        qx::fake::setAnswer("qxBackup_ChangeCurrentProfilePassword",
                            Answer::error(L"0", L"ERROR", L"Failed to change the password of current profile"));
    if (readBackFails)
        qx::fake::setAnswer("qxBackup_ReadProfile", Answer::error(L"1", L"FATAL", L"Profile doesn't exist"));
    else
        qx::fake::setAnswer("qxBackup_ReadProfile", Answer(profileDocument("Trip", QString(), "new hint")));
    const auto c = controller();
    Recorder recorder(c.data());

    QVERIFY(c->changeProfilePassword());
    QCOMPARE(argsOf("qxBackup_SetCurrentProfile"), QStringList({"Trip", "old secret"}));
    // Drops the reopening from the record, so that the list built below starts with what the event
    // sets off.
    qx::fake::clearCalls();
    // This does more than silence the warning: Qt Test fails the test if the announced message
    // does not come.
    if (readBackFails)
        QTest::ignoreMessage(QtWarningMsg, "the profile could not be read back after its password changed");
    deliver("<event type=\"" + event + "\" />");

    // One answer, and no login nor login failure.
    QCOMPARE(recorder.lines, QStringList({"pwdChange [" + result + "]"}));
    QStringList made;
    for (const qx::fake::Call& call : qx::fake::calls()) {
        const QString name = QString::fromStdString(call.name);
        // Polling for the event is itself an engine call and says nothing about the change.
        if (name == "qxBackup_GetEvents")
            continue;
        QStringList args;
        for (const std::wstring& arg : call.args)
            args << text(arg);
        made << (name == "qxBackup_UpdateCurrentProfile" || args.isEmpty() ? name : name + "(" + args.join(',') + ")");
    }
    QCOMPARE(made, calls);
    // The new hint is taken over on success alone. After WRONG_PWD or CHANGE_PWD_ERROR the profile
    // still shows the old one, which matches the password that still holds.
    QCOMPARE(profile->getProfileHint(), QString(result.isEmpty() ? "new hint" : "old hint"));
    if (!calls.contains("qxBackup_UpdateCurrentProfile"))
        return;
    // The saved document carries the new hint.
    QVERIFY(text(qx::fake::calls("qxBackup_UpdateCurrentProfile").at(0).args.at(0)).contains("recovery=\"new hint\""));
}

void ProfileRequestsTest::aRefusedFirstStepStillAnswers()
{
    const QSharedPointer<BackupProfileModel> profile = openProfile("Trip");
    profile->setProfilePasswordOld("old secret");
    qx::fake::setAnswer("qxBackup_SetCurrentProfile", Answer::error(L"1", L"FATAL", L"Bad profile name"));
    const auto c = controller();
    Recorder recorder(c.data());
    QVERIFY(!c->changeProfilePassword());
    // Queued: the caller has its answer first.
    QVERIFY(recorder.lines.isEmpty());
    // The answer is posted to the event loop, so it needs the loop to run. QTRY_COMPARE processes
    // events until the lines match or its time is up.
    QTRY_COMPARE(recorder.lines, QStringList({"pwdChange [CHANGE_PWD_ERROR]"}));
    QCOMPARE(callCount("qxBackup_ChangeCurrentProfilePassword"), 0);

    // No current profile: the same single answer.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<ProfileModel>());
    recorder.lines.clear();
    QVERIFY(!c->changeProfilePassword());
    QTRY_COMPARE(recorder.lines, QStringList({"pwdChange [CHANGE_PWD_ERROR]"}));

    // The change never started: the next load is a login.
    openProfile("Trip");
    recorder.lines.clear();
    // If the failed attempts had left the controller in the middle of a change, this event would
    // be taken as its second step and give a pwdChange line instead of a login.
    deliver("<event type=\"profile_loaded\" />");
    QCOMPARE(recorder.lines.first(), QString("loggedIn"));
}

// A change uses up one answer. The first wrong_password ends it with WRONG_PWD; the second finds
// no change under way and is reported as an ordinary failed login, kind 51.
void ProfileRequestsTest::aWrongPasswordAfterTheChangeIsALoginFailure()
{
    openProfile("Trip")->setProfilePasswordOld("wrong");
    const auto c = controller();
    Recorder recorder(c.data());
    QVERIFY(c->changeProfilePassword());
    deliver("<event type=\"wrong_password\" />");
    deliver("<event type=\"wrong_password\" />");
    QCOMPARE(recorder.lines, QStringList({"pwdChange [WRONG_PWD]", "kind 51 ok 0 SUCCESS "}));
}

namespace {

// Kept at file level because a Qt message handler is a plain function pointer and cannot carry an
// object or captures with it.
QStringList s_messages;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    s_messages << message;
}

} // namespace

void ProfileRequestsTest::passwordsReachNoLog()
{
    // Every road that writes a warning, with passwords in every field.
    const QSharedPointer<BackupProfileModel> profile = openProfile("Trip");
    profile->setProfilePasswordOld("OLD-SECRET");
    profile->setProfilePassword1("NEW-SECRET");
    profile->setProfilePassword2("NEW-SECRET");
    // Both answers are errors so that the change goes through its two warnings, the one for the
    // save and the one for the read-back.
    qx::fake::setAnswer("qxBackup_ReadProfile", Answer::error(L"1", L"FATAL", L"Profile doesn't exist"));
    qx::fake::setAnswer("qxBackup_UpdateCurrentProfile",
                        Answer::error(L"1", L"FATAL", L"UpdateCurrentProfile Bad config"));
    const auto c = controller();
    s_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(&keepMessage);
    c->createProfile(profile);
    c->setCurrentProfile("Trip", "OLD-SECRET");
    c->changeProfilePassword();
    deliver("<event type=\"profile_loaded\" />");
    // The former handler goes back before the checks. A failing check returns from the function at
    // once and would leave this one installed, swallowing the messages of later tests.
    qInstallMessageHandler(previous);

    QCOMPARE(s_messages.size(), 2); // the refused save, the failed read-back
    QVERIFY(s_messages.at(0).contains("UpdateCurrentProfile Bad config"));
    for (const QString& message : s_messages)
        QVERIFY2(!message.contains("SECRET"), qPrintable(message));
    // Proves that the password really travelled to the engine, so that its absence from the
    // messages means something.
    QCOMPARE(argsOf("qxBackup_ChangeCurrentProfilePassword").at(0), QString("NEW-SECRET"));
}

void ProfileRequestsTest::noSaveWhileLoggingOff()
{
    const QSharedPointer<BackupProfileModel> profile = openProfile("Trip");
    // Stopping the engine saves a profile whose setup is done. Without this flag the missing save
    // at stopEngine below would not show that the log-off held it back.
    profile->getOptionModel()->setSetupDone(true);
    const auto c = controller();
    Recorder recorder(c.data());
    c->saveOptions(profile, true);
    QCOMPARE(callCount("qxBackup_UpdateCurrentProfile"), 1);
    // The document sent for saving begins with the profile element itself, without an XML
    // declaration.
    QVERIFY(text(qx::fake::calls("qxBackup_UpdateCurrentProfile").at(0).args.at(0)).startsWith("<profile"));

    QVERIFY(c->logOffCurrentProfile());
    // Between the begin and the end event two ways of saving are tried, saveOptions and
    // stopEngine, and the count must stay at 1. After the end event it goes to 2, so the hold is
    // lifted again.
    deliver("<event type=\"logoff_begin_event\" />");
    c->saveOptions(profile, true);
    c->stopEngine();
    QCOMPARE(callCount("qxBackup_UpdateCurrentProfile"), 1);
    deliver("<event type=\"logoff_end_event\" />");
    c->saveOptions(profile, false);
    QCOMPARE(callCount("qxBackup_UpdateCurrentProfile"), 2);
    QCOMPARE(recorder.lines, QStringList({"mailerUnload", "loggedOff"}));

    // The mail settings are unloaded by the call itself, before the outcome is known: even a
    // refused log-off adds another mailerUnload, and no loggedOff follows.
    qx::fake::setAnswer("qxBackup_LogOffCurrentProfile", Answer::error(L"1", L"FATAL", L"Can't logoff profile"));
    QVERIFY(!c->logOffCurrentProfile());
    QCOMPARE(recorder.lines.last(), QString("mailerUnload"));
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void ProfileRequestsTest::stopSavesAProfileWhoseSetupIsDone_data()
{
    QTest::addColumn<bool>("setupDone");
    QTest::newRow("set up") << true;
    QTest::newRow("not set up") << false;
}

void ProfileRequestsTest::stopSavesAProfileWhoseSetupIsDone()
{
    QFETCH(bool, setupDone);
    openProfile("Trip")->getOptionModel()->setSetupDone(setupDone);
    controller()->stopEngine();
    // The save depends on the setup, the stop does not: the engine is stopped once in both rows.
    QCOMPARE(callCount("qxBackup_UpdateCurrentProfile"), setupDone ? 1 : 0);
    QCOMPARE(callCount("qxBackup_Stop"), 1);
}

// The same summary is sent twice, first without a current profile, where it must be dropped
// quietly, then with one. The summary and the date event then each announce the profile as
// selected again, hence two lines.
void ProfileRequestsTest::summaryWithoutProfileDoesNothing()
{
    const auto c = controller();
    Recorder recorder(c.data());
    deliver("<event type=\"profile_last_backup_summary\"><fileCount>7</fileCount><dataSize>99</dataSize></event>");
    QVERIFY(recorder.lines.isEmpty());

    const QSharedPointer<BackupProfileModel> profile = openProfile("Trip");
    deliver("<event type=\"profile_last_backup_summary\"><fileCount>7</fileCount><dataSize>99</dataSize></event>");
    deliver("<event type=\"profile_last_backup_date\"><date>20240301T101010</date></event>");
    QCOMPARE(recorder.lines, QStringList({"selected Trip", "selected Trip"}));
    QCOMPARE(profile->getLastBackupDate(), QString("20240301T101010"));
}

void ProfileRequestsTest::defaultProfileEntry_data()
{
    QTest::addColumn<QString>("listing");
    // The three fields joined by bars, with doCrypt as 0 or 1. "B|1|b" is an encrypted profile B
    // with hint b; "|0|" is the entry that stands for no default profile.
    QTest::addColumn<QString>("entry"); // name|doCrypt|recovery
    QTest::addColumn<bool>("brothers");
    QTest::newRow("two defaults: the first")
        << "<profiles><profile name=\"A\" isDefault=\"false\" doCrypt=\"true\" recovery=\"a\"/>"
           "<profile name=\"B\" isDefault=\"true\" doCrypt=\"true\" recovery=\"b\"/>"
           "<profile name=\"C\" isDefault=\"true\" doCrypt=\"false\" recovery=\"c\"/></profiles>"
        << "B|1|b" << true;
    // A listing can hold profiles without a default one: the entry is empty, yet brothers is true.
    // The two answers are independent of each other.
    QTest::newRow("none") << "<profiles><profile name=\"A\" isDefault=\"false\" doCrypt=\"true\" recovery=\"a\"/>"
                             "</profiles>"
                          << "|0|" << true;
    QTest::newRow("empty") << "<profiles/>" << "|0|" << false;
    // An error document has to read like an empty listing, not as a profile without a name.
    QTest::newRow("an error document") << "<error code=\"1\" criticity=\"FATAL\">no</error>" << "|0|" << false;
}

void ProfileRequestsTest::defaultProfileEntry()
{
    QFETCH(QString, listing);
    QFETCH(QString, entry);
    QFETCH(bool, brothers);
    qx::fake::setAnswer("qxBackup_ListProfilesExt", Answer(listing.toStdWString()));
    const auto c = controller();
    const qx::core::DefaultProfileEntry found = c->getProfileManagerDefaultProfile(true);
    QCOMPARE(QString("%1|%2|%3").arg(found.name).arg(int(found.doCrypt)).arg(found.recovery), entry);
    QCOMPARE(argsOf("qxBackup_ListProfilesExt"), QStringList({"", "true"}));
    QCOMPARE(c->isBrotherProfileExisting(), brothers);
    // The second question lists again instead of reusing the first listing, and with "false" as
    // its last argument where the first had "true". Index 1 picks that second call.
    QCOMPARE(argsOf("qxBackup_ListProfilesExt", 1), QStringList({"", "false"}));

    c->setProfileManagerDefaultProfile("B");
    QCOMPARE(argsOf("qxBackup_SetDefaultProfile"), QStringList({"B"}));
}

// The class is declared in a .cpp file, so the code moc generates for it has to be included here,
// after the declaration.
QX_TEST_CLASS(ProfileRequestsTest)
#include "ProfileRequestsTest.moc"
