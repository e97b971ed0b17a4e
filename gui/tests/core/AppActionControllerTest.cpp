// The one path of visible texts: keys to the engine's text service, answers
// trimmed, nothing asked for an empty key, calls serialised. The receiver of
// the engine's application events: "engine_started" handed, queued, to the
// GUI thread.
#include "support/QxTest.h"

#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using qx::core::AppActionController;

// Drives the controller's static calls against the fake engine, which records each call with its
// arguments and gives back prepared answers. Texts and application data go out through translate
// and getApplicationInfo, and the tests compare both what the engine was asked and what came back.
// Events travel the other way: eventCallback is called with a wide text, and the signal must
// appear on the shared instance once the GUI thread's event loop runs. A test must therefore
// process events before it counts signals.
class AppActionControllerTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs before each test and each data row. Without it the call log and the prepared answers of
    // an earlier test would remain, and the checks for an empty log would fail.
    void init() { qx::fake::reset(); }

    void oneControllerPerProcess();
    void anEmptyKeyAsksNothing();
    void answersAreTrimmed();
    void keysCrossAsWideText();
    void callsFromSeveralThreadsKeepTheirAnswers();
    void applicationInfoComesFromTheAnswersElement_data();
    void applicationInfoComesFromTheAnswersElement();
    void applicationInfoEmptiesTheChannel();
    void engineStartedIsRecognisedByItsType_data();
    void engineStartedIsRecognisedByItsType();
    void engineStartedFromAnEngineThreadReachesTheGuiThread();
};

void AppActionControllerTest::oneControllerPerProcess()
{
    const QSharedPointer<AppActionController> first = AppActionController::getInstance();
    QVERIFY(!first.isNull());
    // The raw pointers are compared, since two shared pointers could each hold a controller of its
    // own.
    QCOMPARE(AppActionController::getInstance().data(), first.data());
}

void AppActionControllerTest::anEmptyKeyAsksNothing()
{
    // A null and an empty QString are different states in Qt; both must stop before the engine is
    // reached.
    QCOMPARE(AppActionController::translate(QString()), QString());
    QCOMPARE(AppActionController::translate(""), QString());
    QVERIFY(qx::fake::calls().empty());
}

void AppActionControllerTest::answersAreTrimmed()
{
    // The two spaces inside the text must survive: only the ends are trimmed, so collapsing inner
    // white space would break the next check.
    qx::fake::setAnswer("qxAPP_Translate", qx::fake::Answer(L" \t Backup  now \n"));
    QCOMPARE(AppActionController::translate("QT_KEY"), QString("Backup  now"));
    // A key without text answers the engine's marker, unchanged.
    qx::fake::setAnswer("qxAPP_Translate", qx::fake::Answer(L"@@__UNKNOWN__@@"));
    QCOMPARE(AppActionController::translate("NO_KEY"), QString("@@__UNKNOWN__@@"));
}

void AppActionControllerTest::keysCrossAsWideText()
{
    // Covers an accented letter, Japanese characters and a character outside the 16-bit range,
    // which QString holds as two units. The fake answers "T(key)" by default, so the comparison
    // below covers the way out and the way back.
    const QString key = QString::fromUtf8("CLÉ_日本_😀");
    QCOMPARE(AppActionController::translate(key), "T(" + key + ")");
    const std::vector<qx::fake::Call> asked = qx::fake::calls("qxAPP_Translate");
    QCOMPARE(int(asked.size()), 1);
    // The engine's own view of the key is compared too, because two opposite conversion errors
    // could cancel out in the answer.
    QVERIFY(asked[0].args.at(0) == key.toStdWString());
}

void AppActionControllerTest::callsFromSeveralThreadsKeepTheirAnswers()
{
    // The engine keeps one answer buffer per function: without the
    // controller's lock, one thread's answer would be overwritten by
    // another's before it is copied.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, because the loop changes it while the threads run. Mismatches
        // are counted in an atomic and compared on the test's thread once all have been joined.
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 300; ++i) {
                // Thread number, round and a run of 200 characters that differs per thread make
                // each of the 1200 keys unique, so an answer meant for another call cannot pass as
                // the right one. The length gives overlapping copies time to collide.
                const QString key = QString("KEY_%1_%2_%3").arg(t).arg(i).arg(QString(200, QChar('x' + t)));
                if (AppActionController::translate(key) != "T(" + key + ")")
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void AppActionControllerTest::applicationInfoComesFromTheAnswersElement_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("branding");
    QTest::newRow("element") << "<appInfo branding=\"LOCKVANEBRELLON\" alias=\"MANAGER\" />\n"
                             << "MANAGER"
                             << "LOCKVANEBRELLON";
    QTest::newRow("declared") << "<?xml version=\"1.0\" ?><appInfo alias=\"DESKTOP\" branding=\"ORBELI\"/>"
                              << "DESKTOP"
                              << "ORBELI";
    // A missing attribute empties its own value and leaves the other one readable.
    QTest::newRow("no alias") << "<appInfo branding=\"ORBELI\" />"
                              << ""
                              << "ORBELI";
    // Attributes count only on the expected element; an error answer leaves both values empty.
    QTest::newRow("another element") << "<error><code>1</code></error>"
                                     << ""
                                     << "";
    QTest::newRow("not XML") << "appInfo alias=BACKUP"
                             << ""
                             << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void AppActionControllerTest::applicationInfoComesFromTheAnswersElement()
{
    QFETCH(QString, answer);
    QFETCH(QString, alias);
    QFETCH(QString, branding);
    qx::fake::setAnswer("qxAPP_GetAppInfo", qx::fake::Answer(answer.toStdWString()));
    // Both outputs start with a value that no row expects, so a call that returns early without
    // clearing them is caught.
    QString gotAlias = "stale", gotBranding = "stale";
    AppActionController::getApplicationInfo(QString::fromUtf8("Mon Backup é.app"), gotAlias, gotBranding);
    QCOMPARE(gotAlias, alias);
    QCOMPARE(gotBranding, branding);
    const std::vector<qx::fake::Call> asked = qx::fake::calls("qxAPP_GetAppInfo");
    QCOMPARE(int(asked.size()), 1);
    // The application's name reaches the engine unchanged, with its space and its accent.
    QVERIFY(asked[0].args.at(0) == QString::fromUtf8("Mon Backup é.app").toStdWString());
}

void AppActionControllerTest::applicationInfoEmptiesTheChannel()
{
    // An error already pending makes the engine refuse: nothing is known,
    // and the channel is left empty for the calls that follow.
    qx::fake::setError(qx::fake::Channel::Application, L"1", L"FATAL", L"earlier");
    QString alias = "stale", branding = "stale";
    AppActionController::getApplicationInfo("MorvaneBackup.app", alias, branding);
    QCOMPARE(alias, QString());
    QCOMPARE(branding, QString());
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Application).empty());
    std::vector<std::string> names;
    for (const qx::fake::Call& call : qx::fake::calls())
        names.push_back(call.name);
    // The exact list fixes the order, asking first and clearing afterwards, and rules out any
    // further engine call in between.
    QVERIFY(names == std::vector<std::string>({"qxAPP_GetAppInfo", "qxAPP_ClearLastError"}));

    // The same after an answer the engine gave.
    AppActionController::getApplicationInfo("MorvaneBackup.app", alias, branding);
    // The fake's normal answer is used here, which also shows that clearing the channel let the
    // engine answer again.
    QCOMPARE(alias, QString("BACKUP"));
    QVERIFY(qx::fake::errorText(qx::fake::Channel::Application).empty());
}

void AppActionControllerTest::engineStartedIsRecognisedByItsType_data()
{
    // started is the number of signals expected, so the test can compare it with the spy's count
    // directly.
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("started");
    const QString declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";
    QTest::newRow("as the engine sends it")
        << declaration + "<event type=\"engine_started\"><start><drive>/media/u/KEY</drive></start></event>\n" << 1;
    QTest::newRow("bare element") << "<event type=\"engine_started\" />" << 1;
    // The root decides: an event nested in a list does not count, even with the right type.
    QTest::newRow("inside a list") << "<events><event type=\"engine_started\" /></events>" << 0;
    // Line breaks and spaces between the declaration and the root are allowed and must not hide
    // the event.
    QTest::newRow("white space before the root") << declaration + "\n\n  <event type=\"engine_started\" />" << 1;
    QTest::newRow("another type") << declaration + "<event type=\"engine_starting\" />" << 0;
    QTest::newRow("type differs in case") << "<event type=\"Engine_Started\" />" << 0;
    // The name must be the value of the type attribute; a search through the whole text would
    // wrongly match this row.
    QTest::newRow("the name only as text") << "<event type=\"update\">engine_started</event>" << 0;
    QTest::newRow("another attribute") << "<event kind=\"engine_started\" />" << 0;
    QTest::newRow("another element") << "<notice type=\"engine_started\" />" << 0;
    QTest::newRow("not XML") << "engine_started" << 0;
    QTest::newRow("empty") << "" << 0;
}

void AppActionControllerTest::engineStartedIsRecognisedByItsType()
{
    QFETCH(QString, event);
    QFETCH(int, started);
    QSignalSpy spy(AppActionController::getInstance().data(), &AppActionController::signal_engineAppStarted);
    // Kept in a variable because the callback gets a bare pointer into it, which must stay valid
    // for the whole call.
    const std::wstring text = event.toStdWString();
    AppActionController::eventCallback(text.c_str(), nullptr);
    // Queued, never delivered inside the engine's call.
    QCOMPARE(spy.count(), 0);
    // Waits only where a signal is due. The extra pass of the event loop after it gives an
    // unwanted signal in the zero rows, or a second one in the others, the chance to arrive and be
    // counted.
    if (started)
        QTRY_COMPARE(spy.count(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), started);
    // The receiver calls nothing of the engine.
    QVERIFY(qx::fake::calls().empty());
}

void AppActionControllerTest::engineStartedFromAnEngineThreadReachesTheGuiThread()
{
    QThread* received = nullptr;
    int count = 0;
    QObject receiver;
    connect(AppActionController::getInstance().data(), &AppActionController::signal_engineAppStarted, &receiver,
            [&] {
                received = QThread::currentThread();
                ++count;
            });
    // A null text must be taken without a crash and without a signal; the count of exactly 1
    // further down covers that.
    AppActionController::eventCallback(nullptr, nullptr);
    std::thread engine([] {
        // The engine's text lives only during the call.
        std::unique_ptr<std::wstring> text(new std::wstring(L"<event type=\"engine_started\" />"));
        AppActionController::eventCallback(text->c_str(), nullptr);
        // Overwritten and then freed, so a controller that kept the pointer instead of reading the
        // text during the call would find no event in it.
        text->assign(text->size(), L'x');
        text.reset();
    });
    // The engine's thread has ended before the event loop runs, so the signal has to wait in the
    // queue and cannot depend on that thread.
    engine.join();
    QTRY_COMPARE(count, 1);
    QCOMPARE(received, QThread::currentThread());
    QVERIFY(qx::fake::calls().empty());
}

QX_TEST_CLASS(AppActionControllerTest)
#include "AppActionControllerTest.moc"
