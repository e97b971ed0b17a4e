// The fake engine the program's tests run against: scripted answers, the two
// error channels, the event queue, callbacks from an engine thread, and the
// call log a child process leaves in a file.
#include "support/QxTest.h"

#include "fakeengine/FakeEngine.h"

#include <qxBackup.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>

#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fake = qx::fake;

namespace {

// Error documents begin with this line, which has a standalone attribute. Event documents begin
// with a shorter one, so the two cannot share a constant.
const std::wstring kErrorStart = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// Filled on the thread that delivers an event and read by the test, so both sides take the mutex
// first.
struct Received {
    QMutex mutex;
    QStringList documents;
    // Names no thread until an event arrives, and so already differs from the test's thread. It
    // proves something only once a document has been received.
    std::thread::id thread;
};

// userData is the Received given at registration, which must live as long as the callback is
// registered. The text is copied at once, so nothing depends on the event pointer after the
// return.
void receive(const wchar_t* event, void* userData)
{
    Received* received = static_cast<Received*>(userData);
    QMutexLocker lock(&received->mutex);
    received->documents.append(QString::fromWCharArray(event));
    received->thread = std::this_thread::get_id();
}

QString text(const wchar_t* answer)
{
    // Keeps a null answer apart from an empty one: comparing with QString() passes for an empty
    // text and fails for null.
    return answer ? QString::fromWCharArray(answer) : QString("(null answer)");
}

} // namespace

class FakeEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { fake::reset(); }
    // The environment belongs to the whole process, so a log path left set would reach the tests
    // that follow.
    void cleanup() { qunsetenv("QX_FAKE_ENGINE_LOG"); }

    void defaultsLetTheProgramStart();
    void scriptsAnswerUntilReplaced();
    void answersShareTheEnginesBuffers();
    void theBackupChannelRefusesWithItsContext();
    void theApplicationChannelRefusesUnchanged();
    void functionsThatWorkWhateverIsPending();
    void getEventsKeepsOrderAndBound();
    void aCallbackArrivesFromAnotherThread();
    void aChildsCallsReachTheLogFile();
    void unknownFunctionsCannotBeScripted();
};

void FakeEngineTest::defaultsLetTheProgramStart()
{
    QVERIFY(text(qxAPP_Setup(L"/data", L"MorvaneBackup", 0, nullptr, L"MORVANE")).contains("started=\"true\""));
    QVERIFY(text(qxBackup_Setup(L"1")).contains("started=\"true\""));
    QCOMPARE(text(qxBackup_Start(L"/data", L"MORVANE", L"id", L"1.0")), QString("Please wait 'engine_started' event"));
    QCOMPARE(text(qxAPP_Translate(L"QT_BACKUP_BCKP_G_KB")), QString("T(QT_BACKUP_BCKP_G_KB)"));
    QCOMPARE(text(qxBackup_ListProfiles()), QString("<profiles/>"));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    QCOMPARE(qxAPP_IsErrorSet(), 0);
    const std::vector<fake::Call> calls = fake::calls();
    // Two set-ups, Start, Translate, ListProfiles and the two IsErrorSet queries make 7, so plain
    // queries are logged as well.
    QCOMPARE(int(calls.size()), 7);
    QCOMPARE(QString::fromStdString(calls[0].name), QString("qxAPP_Setup"));
    // Five arguments become four entries: the count 0 and its null array are logged together as
    // "[]".
    QVERIFY(calls[0].args == std::vector<std::wstring>({L"/data", L"MorvaneBackup", L"[]", L"MORVANE"}));
    QVERIFY(calls[2].args == std::vector<std::wstring>({L"/data", L"MORVANE", L"id", L"1.0"}));
}

void FakeEngineTest::scriptsAnswerUntilReplaced()
{
    // A script can be a function of the call, here building its answer from the first argument.
    fake::setAnswer("qxBackup_ReadProfile", [](const fake::Call& call) {
        return fake::Answer(L"<profile name=\"" + call.args.at(0) + L"\" />");
    });
    QCOMPARE(text(qxBackup_ReadProfile(L"a")), QString("<profile name=\"a\" />"));
    // A null argument reaches the script as the text "(null)", so at(0) still finds an entry.
    QCOMPARE(text(qxBackup_ReadProfile(nullptr)), QString("<profile name=\"(null)\" />"));
    fake::setAnswer("qxBackup_ReadProfile", fake::Answer(L"fixed"));
    QCOMPARE(text(qxBackup_ReadProfile(L"b")), QString("fixed"));
    // A fixed answer is not used up by a call; it stays until another replaces it or reset() drops
    // it.
    QCOMPARE(text(qxBackup_ReadProfile(L"c")), QString("fixed"));
    // Answers are scripted as text even for functions that return a number: "1" comes back as 1,
    // and without a script the result is 0.
    fake::setAnswer("qxBackup_OptionsIsTargetIncluded", fake::Answer(L"1"));
    QCOMPARE(qxBackup_OptionsIsTargetIncluded(L"FILE", L"LOCAL", L"/x"), 1);
    fake::reset();
    QCOMPARE(text(qxBackup_ReadProfile(L"b")), QString());
    QCOMPARE(qxBackup_OptionsIsTargetIncluded(L"FILE", L"LOCAL", L"/x"), 0);
}

void FakeEngineTest::answersShareTheEnginesBuffers()
{
    fake::setAnswer("qxBackup_IncludeTargetUri", fake::Answer(L"included"));
    fake::setAnswer("qxBackup_ExcludeTargetUri", fake::Answer(L"excluded"));
    fake::setAnswer("qxBackup_IsUriIncluded", fake::Answer(L"true"));
    // Keeps the raw pointer instead of a copy, because the test is about the memory behind it.
    const wchar_t* included = qxBackup_IncludeTargetUri(L"<targets/>", L"/a");
    const wchar_t* asked = qxBackup_IsUriIncluded(L"<targets/>", L"/a");
    QCOMPARE(text(included), QString("included"));
    // Include and Exclude answer in one buffer; another function has its own.
    qxBackup_ExcludeTargetUri(L"<targets/>", L"/a");
    // The same pointer now reads "excluded", so a caller has to copy an answer before the next
    // call that shares its buffer.
    QCOMPARE(text(included), QString("excluded"));
    QCOMPARE(text(asked), QString("true"));
}

void FakeEngineTest::theBackupChannelRefusesWithItsContext()
{
    // An error answer does two things: it is returned as a document and it stays pending on the
    // function's channel.
    fake::setAnswer("qxBackup_SetPath", fake::Answer::error(L"1", L"FATAL", L"no path"));
    const QString error = text(qxBackup_SetPath(L"/nowhere"));
    QCOMPARE(error, QString::fromStdWString(kErrorStart) + "<error code=\"1\" criticity=\"FATAL\">no path</error>\n");
    QCOMPARE(qxBackup_IsErrorSet(), 1);
    // A refusing function runs no script and adds its context.
    fake::clearCalls();
    const QString refused = text(qxBackup_GetEvents(250));
    // The first refusal changes the layout: the message moves to its own line, indented by four,
    // and the context follows with one more space.
    QCOMPARE(refused, QString::fromStdWString(kErrorStart) +
                          "<error code=\"1\" criticity=\"FATAL\">\n    no path\n     from GetEvents\n</error>\n");
    // The context is the engine's own text, which is not always the function's name: here
    // "current" has a small c.
    QVERIFY(text(qxBackup_LogOffCurrentProfile()).contains("     from LogOffcurrentProfile\n"));
    QVERIFY(text(qxBackupDesktop_ScanDevices(L"")).contains("     from Desktop_ScanDevices\n"));
    // Contexts pile up in call order, and GetLastError adds its argument as one more. The four
    // spaces of indent and the argument's own leading space make the five before "seen".
    QVERIFY(text(qxBackup_GetLastError(L" seen")).contains("     from Desktop_ScanDevices\n     seen\n"));
    // The application channel is another channel.
    QCOMPARE(qxAPP_IsErrorSet(), 0);
    QCOMPARE(text(qxAPP_Translate(L"K")), QString("T(K)"));
    QCOMPARE(text(qxBackup_ClearLastError()), QString());
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    // With nothing pending, a context is dropped and does not create an error.
    QCOMPARE(text(qxBackup_GetLastError(L" late")), QString());
    // Cleared, GetEvents works again, and an empty queue gives a single closed element.
    QCOMPARE(text(qxBackup_GetEvents(1)), QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n"));
}

void FakeEngineTest::theApplicationChannelRefusesUnchanged()
{
    fake::setError(fake::Channel::Application, L"1", L"ERROR", L"[qxAPP_SetProxySetting] Error");
    // Taken before the calls, as the text that each refusal must return with no context added.
    const std::wstring pending = fake::errorText(fake::Channel::Application);
    QCOMPARE(text(qxAPP_GetAppInfo(L"MorvaneBackup")), QString::fromStdWString(pending));
    QCOMPARE(text(qxAPP_SetLanguage(L"FR")), QString::fromStdWString(pending));
    QCOMPARE(text(qxAPP_GetLastError()), QString::fromStdWString(pending));
    // A refused call is still logged.
    QVERIFY(fake::calls("qxAPP_SetLanguage").size() == 1);
    // The text service works whatever is pending and empties the channel.
    QCOMPARE(text(qxAPP_Translate(L"K")), QString("T(K)"));
    // Translate is not only allowed while an error is pending, it also clears it, so an error must
    // be read before a text is asked for.
    QCOMPARE(qxAPP_IsErrorSet(), 0);
}

void FakeEngineTest::functionsThatWorkWhateverIsPending()
{
    fake::setError(fake::Channel::Backup, L"1", L"FATAL", L"pending");
    // Start empties the channel first; the login-item flags never touch it.
    QCOMPARE(text(qxBackup_Start(L"/d", L"B", L"p", L"v")), QString("Please wait 'engine_started' event"));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    // Start has emptied the channel, so the error is set again for the next case.
    fake::setError(fake::Channel::Backup, L"1", L"FATAL", L"pending");
    qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", L"/a", true);
    // OptionsAddTarget leaves the pending error where it is, while GetLocalDrives below answers
    // and clears it.
    QCOMPARE(qxBackup_IsErrorSet(), 1);
    QCOMPARE(text(qxBackup_GetLocalDrives()).contains("<drives />"), true);
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    fake::setError(fake::Channel::Application, L"1", L"FATAL", L"pending");
    QCOMPARE(qxAPP_CreateDesktopLoginItem(L"/Applications/MorvaneBackup.app"), true);
    QCOMPARE(qxAPP_IsErrorSet(), 1);
    fake::setAnswer("qxAPP_RemoveDesktopLoginItem", fake::Answer::error(L"1", L"FATAL", L"cannot"));
    // A function that returns a flag shows a scripted error as false. The channel keeps the
    // earlier "pending" text and not "cannot", so the reason has to come from elsewhere.
    QCOMPARE(qxAPP_RemoveDesktopLoginItem(L"/x"), false);
    QVERIFY(fake::errorText(fake::Channel::Application).find(L"pending") != std::wstring::npos);
}

void FakeEngineTest::getEventsKeepsOrderAndBound()
{
    for (int i = 0; i < 7; ++i)
        fake::pushEvent(L"<event type=\"sync_item\" n=\"" + std::to_wstring(i) + L"\" />");
    // Seven events, n 0 to 6, are queued; a bound of 3 takes the oldest three and leaves 4.
    const QString first = text(qxBackup_GetEvents(3));
    QCOMPARE(first, QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events>\n"
                            "    <event type=\"sync_item\" n=\"0\" />\n"
                            "    <event type=\"sync_item\" n=\"1\" />\n"
                            "    <event type=\"sync_item\" n=\"2\" />\n</events>\n"));
    QCOMPARE(int(fake::queuedEvents()), 4);
    // A bound of 0 gives an empty document and takes nothing: the next call still finds all 4.
    QCOMPARE(text(qxBackup_GetEvents(0)), QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events />\n"));
    const QString rest = text(qxBackup_GetEvents(250));
    // The space after the name keeps the enclosing <events> element out of the count.
    QCOMPARE(rest.count("<event "), 4);
    QVERIFY(rest.indexOf("n=\"3\"") < rest.indexOf("n=\"4\"") && rest.indexOf("n=\"5\"") < rest.indexOf("n=\"6\""));
    QCOMPARE(int(fake::queuedEvents()), 0);
    // An element of several lines is indented line by line.
    fake::pushEvent(L"<event type=\"profile_loaded\">\n    <profile />\n</event>");
    // Four spaces are added to each line, so the profile element, already indented by four, ends
    // up at eight.
    QCOMPARE(text(qxBackup_GetEvents(1)), QString("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<events>\n"
                                                  "    <event type=\"profile_loaded\">\n        <profile />\n"
                                                  "    </event>\n</events>\n"));
}

void FakeEngineTest::aCallbackArrivesFromAnotherThread()
{
    // One receiver per channel, so an event sent to the wrong one would show.
    Received backup, application;
    // fireEvent returns false when the channel has no callback.
    QVERIFY(!fake::fireEvent(fake::Channel::Backup, L"<event type=\"none\" />"));
    QCOMPARE(text(qxBackup_SetEventCallBack(&receive, &backup)), QString());
    QCOMPARE(text(qxAPP_SetEventCallBack(&receive, &application)), QString());
    // The results are read right after this with no wait, so fireEvent must return only when the
    // callback has finished.
    QVERIFY(fake::fireEvent(fake::Channel::Backup, L"<event type=\"engine_started\" />"));
    QVERIFY(fake::fireEvent(fake::Channel::Application, L"<event type=\"logical_volume_added\" />"));
    {
        // The lock ends with the block. Held during a later fireEvent to the same receiver, it
        // would block the callback while fireEvent waits for it.
        QMutexLocker lock(&backup.mutex);
        QCOMPARE(backup.documents, QStringList("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
                                               "<event type=\"engine_started\" />\n"));
        QVERIFY(backup.thread != std::this_thread::get_id());
    }
    {
        QMutexLocker lock(&application.mutex);
        QCOMPARE(application.documents.size(), 1);
        QVERIFY(application.documents[0].contains("logical_volume_added"));
    }
    // A null callback removes the callback.
    qxBackup_SetEventCallBack(nullptr, nullptr);
    QVERIFY(!fake::fireEvent(fake::Channel::Backup, L"<event type=\"late\" />"));
    // A refused registration registers nothing.
    fake::setError(fake::Channel::Backup, L"1", L"FATAL", L"pending");
    // The pending error refuses the registration, and the next line shows that no callback was set
    // in spite of the valid arguments.
    QVERIFY(text(qxBackup_SetEventCallBack(&receive, &backup)).contains("from SetEventCallBack"));
    QVERIFY(!fake::fireEvent(fake::Channel::Backup, L"<event type=\"late\" />"));
}

void FakeEngineTest::aChildsCallsReachTheLogFile()
{
    const QString log = qx::test::scratchRoot() + "/home/fake-calls.log";
    // Set before the fork, so the child inherits it.
    qputenv("QX_FAKE_ENGINE_LOG", QFile::encodeName(log));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child makes its calls and leaves through _exit, so it never returns into the test
        // runner and does not run the parent's exit handlers a second time.
        qxBackup_Setup(L"1");
        qxAPP_Translate(L"a\tb\nc\\d");
        qxBackup_ListProfilesExt(nullptr, true);
        ::_exit(0);
    }
    int status = 0;
    // Waiting for the child to end makes sure the log is complete before it is read.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One line per call, with tabs between the fields. Tabs, newlines and backslashes inside an
    // argument are escaped, so it cannot break a line or a field: a, tab, b, newline, c,
    // backslash, d is written as a\tb\nc\\d.
    QCOMPARE(file.readAll(), QByteArray("qxBackup_Setup\t1\n"
                                        "qxAPP_Translate\ta\\tb\\nc\\\\d\n"
                                        "qxBackup_ListProfilesExt\t(null)\ttrue\n"));
    // The parent's own log holds none of them.
    QVERIFY(fake::calls().empty());
}

void FakeEngineTest::unknownFunctionsCannotBeScripted()
{
    // Names are checked when the script is set, so a misspelt one fails here and not as a script
    // that never runs.
    QVERIFY_EXCEPTION_THROWN(fake::setAnswer("qxBackup_NoSuchThing", fake::Answer(L"x")), std::invalid_argument);
    // GetLastError does exist, but its answer comes from the error channel, so it takes no script
    // either.
    QVERIFY_EXCEPTION_THROWN(fake::setAnswer("qxBackup_GetLastError", fake::Answer(L"x")), std::invalid_argument);
}

QX_TEST_CLASS(FakeEngineTest)
#include "FakeEngineTest.moc"
