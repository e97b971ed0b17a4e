// The backup controller's size requests over the fake engine: the estimate
// of the options' rules and its events, the device capacity.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/SizeEstimatorModel.h"
#include "support/DomTree.h"

#include <QSignalSpy>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::fake::Answer;
using qx::model::BackupOptionsModel;

namespace {

// Builds options with one local file rule, so the serialized rules are not empty. The location is
// selected before selectAllFiles, which names no rule or location itself.
QSharedPointer<BackupOptionsModel> optionsWithRule()
{
    const QSharedPointer<BackupOptionsModel> options(new BackupOptionsModel);
    options->addSyncRule(QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    options->selectAllFiles(true);
    return options;
}

} // namespace

// Each test asks for the controller only after init() has reset the fake engine and the factory,
// so recorded calls and event counts start from nothing.
class SizeRequestsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void theRequestIsTheOptionsRules_data();
    void theRequestIsTheOptionsRules();
    void estimateEventsFeedTheLastOptions();
    void theEstimatorModelsFormSendsNothing();
    void capacity_data();
    void capacity();

  private:
    QSharedPointer<BackupActionController> controller();
    void deliver(const QString& event);
};

void SizeRequestsTest::init()
{
    qx::fake::reset();
    // The controllers are dropped as well as the fake engine's records.
    // estimateEventsFeedTheLastOptions needs this: its first event must meet a controller that has
    // not yet been given any options.
    ActionControllerLazyFactory::reset();
    edition::makeTest();
}

void SizeRequestsTest::cleanup()
{
    ActionControllerLazyFactory::reset();
}

QSharedPointer<BackupActionController> SizeRequestsTest::controller()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    // On failure QVERIFY executes a plain return, which does not compile in a function that
    // returns a value; the lambda gives it a void function to leave. The failure is recorded, but
    // this method still goes on to return the pointer.
    [&] { QVERIFY(!c.isNull()); }();
    return c;
}

void SizeRequestsTest::deliver(const QString& event)
{
    // The event is queued in the fake engine and the poller's slot is then called directly. No
    // timer or event loop is involved, so the effects can be checked as soon as deliver() returns.
    qx::fake::pushEvent(event.toStdWString());
    controller()->slot_pollerTimer();
}

void SizeRequestsTest::theRequestIsTheOptionsRules_data()
{
    QTest::addColumn<bool>("online");
    QTest::newRow("the backup device") << false;
    QTest::newRow("the online storage") << true;
}

void SizeRequestsTest::theRequestIsTheOptionsRules()
{
    QFETCH(bool, online);
    const QSharedPointer<BackupOptionsModel> options = optionsWithRule();
    // The flag for online storage ends up as the second argument of the engine call, as the text
    // "true" or "false".
    options->startSizeEstimator(options, online);
    const auto calls = qx::fake::calls("qxBackup_StartSizeEstimator");
    QCOMPARE(int(calls.size()), 1);
    // The braces matter: with round brackets the line would declare a function named expected
    // instead of a document.
    QDomDocument expected{QString()};
    expected.appendChild(options->serializeSyncRules(expected));
    const QString sent = QString::fromStdWString(calls.at(0).args.at(0));
    // The trees are compared first, so a difference in content is reported as such. The two checks
    // that follow fix the written form: no XML declaration in front, and child elements on their
    // own lines, indented by two blanks.
    QCOMPARE(qx::test::domTree(sent), qx::test::domTree(expected));
    QVERIFY2(sent.startsWith("<syncRules>"), qPrintable(sent));
    QVERIFY(sent.contains("\n  <syncRule"));
    QCOMPARE(QString::fromStdWString(calls.at(0).args.at(1)), QString(online ? "true" : "false"));

    options->StopSizeEstimator();
    QCOMPARE(int(qx::fake::calls("qxBackup_StopSizeEstimator").size()), 1);
}

void SizeRequestsTest::estimateEventsFeedTheLastOptions()
{
    const QSharedPointer<BackupOptionsModel> first = optionsWithRule();
    const QSharedPointer<BackupOptionsModel> second = optionsWithRule();
    // The spies are attached before the first event, so they would also count an update caused by
    // an event that arrives before any estimate.
    QSignalSpy firstUpdated(first.data(), &BackupOptionsModel::signal_sizeEstimatedUpdated);
    QSignalSpy secondUpdated(second.data(), &BackupOptionsModel::signal_sizeEstimatedUpdated);
    QSignalSpy reports(controller().data(), &BackupActionController::signal_requestProcessed);

    // Before any estimate the events change nothing.
    deliver("<event type=\"size_estimate\"><size>5</size><count>1</count></event>");
    // From here on first receives the estimates, until another model starts one.
    first->startSizeEstimator(first, false);
    deliver("<event type=\"size_estimate\"><size>1048576</size><count>3</count></event>");
    QCOMPARE(first->getDeviceSizeEstimated(), quint64(1048576));
    QCOMPARE(firstUpdated.count(), 1);

    // The second start redirects the events. The first model must keep 1048576 and its single
    // update from now on.
    second->startSizeEstimator(second, false);
    // The size is the largest value that 64 bits hold, 2^64 - 1. The next event replaces it with
    // 0, so what remains visible of it is one of the two updates counted below.
    deliver("<event type=\"size_estimate\"><size>18446744073709551615</size><count>4</count></event>");
    deliver("<event type=\"size_estimate\"><count>4</count></event>");
    deliver("<event type=\"size_end\" />");
    QCOMPARE(first->getDeviceSizeEstimated(), quint64(1048576));
    QCOMPARE(firstUpdated.count(), 1);
    // A size without "size" stores 0.
    QCOMPARE(secondUpdated.count(), 2);
    QCOMPARE(second->getDeviceSizeEstimated(), quint64(0));
    // Of the five events delivered, only size_end is reported through signal_requestProcessed; the
    // four estimates are not.
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).value<lastRequestType_t>(), qx::core::REQ_SIZE_END);
}

void SizeRequestsTest::theEstimatorModelsFormSendsNothing()
{
    // This overload takes the estimator's own model instead of the options, and it must not reach
    // the engine at all.
    controller()->startSizeEstimator(QSharedPointer<qx::model::SizeEstimatorModel>(new qx::model::SizeEstimatorModel));
    QVERIFY(qx::fake::calls("qxBackup_StartSizeEstimator").empty());
}

void SizeRequestsTest::capacity_data()
{
    QTest::addColumn<QString>("answer"); // "error": the engine cannot measure
    QTest::addColumn<quint64>("capacity");
    QTest::addColumn<quint64>("freeSpace");
    QTest::addColumn<bool>("pending");
    const QString declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";
    QTest::newRow("measured") << declaration + "<engine>\n    <device capacity=\"64\" free=\"63\" />\n</engine>\n"
                              << quint64(64) << quint64(63) << false;
    // Both values need 64 bits: cut to 32 they would become 0 and 1, since 8796093022208 is 2^43
    // and 4294967297 is 2^32 + 1.
    QTest::newRow("beyond 32 bits") << "<engine><device capacity=\"8796093022208\" free=\"4294967297\"/></engine>"
                                    << quint64(8796093022208ULL) << quint64(4294967297ULL) << false;
    // The text makes device the second child node of engine. The answer is then not applied, and
    // the values 7 and 5 that capacity() sets beforehand stay.
    QTest::newRow("text before device") << "<engine>size<device capacity=\"64\" free=\"63\"/></engine>"
                                        << quint64(7) << quint64(5) << false;
    QTest::newRow("no engine") << "<drive capacity=\"64\" free=\"63\"/>" << quint64(7) << quint64(5) << false;
    QTest::newRow("not XML") << "engine <device" << quint64(7) << quint64(5) << false;
    QTest::newRow("cut") << "<engine><device capacity=\"64\" free=\"63\"/>" << quint64(7) << quint64(5) << false;
    // Here the device element is found, so its missing attributes are stored as 0. This differs
    // from the unusable answers above, which leave the old values alone.
    QTest::newRow("attributes missing") << "<engine><device /></engine>" << quint64(0) << quint64(0) << false;
    QTest::newRow("refused") << "error" << quint64(7) << quint64(5) << true;
}

void SizeRequestsTest::capacity()
{
    QFETCH(QString, answer);
    QFETCH(quint64, capacity);
    QFETCH(quint64, freeSpace);
    QFETCH(bool, pending);
    if (answer == "error")
        qx::fake::setAnswer("qxBackup_GetDeviceCapacity",
                            Answer::error(L"0", L"ERROR", L"[qxBackup_GetDeviceCapacity] Can't get Device capacity"));
    else
        qx::fake::setAnswer("qxBackup_GetDeviceCapacity", Answer(answer.toStdWString()));
    BackupOptionsModel options;
    // These values appear in no answer, so finding 7 and 5 afterwards shows that nothing was
    // written, and finding 0 shows that a zero was stored.
    options.setDeviceCapacity(7);
    options.setDeviceFreeSpace(5);
    controller()->getDeviceCapacity(&options, "/media/u/KEY");
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackup_GetDeviceCapacity").at(0).args.at(0)),
             QString("/media/u/KEY"));
    QCOMPARE(options.getDeviceCapacity(), capacity);
    QCOMPARE(options.getDeviceFreeSpace(), freeSpace);
    // Left for the poller to report.
    QCOMPARE(!qx::fake::errorText(qx::fake::Channel::Backup).empty(), pending);
}

QX_TEST_CLASS(SizeRequestsTest)
#include "SizeRequestsTest.moc"
