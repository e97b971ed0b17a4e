// The event log parser: the line of each kind and status (level, kind,
// message key, data) with the text and benchmark log lines it writes, the
// failed-item flag across backups, the online progress from a counters
// provider, mail-program entries (kind 72), the cached texts following the
// interface language, and the dispatch handing a recorded backup's events
// to the local and online logs.
#include "support/QxTest.h"
#include "support/EventFixtures.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/LanguageUtils.h"
#include "core/PrivateTempFolder.h"
#include "fakeengine/FakeEngine.h"
#include "model/EventLoggerModel.h"
#include "model/ModelLazyFactory.h"
#include "parser/EventParser.h"
#include "tools/DiagnosticLog.h"
#include "tools/OstrikLog.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTest>

using qx::core::lastRequestType_t;
using qx::model::EventLoggerItemModel;
using qx::model::EventLoggerModel;
using qx::parser::EventParser;
using qx::parser::OnlineBackupCounts;

namespace {

QDateTime eventParserClock()
{
    return QDateTime(QDate(2011, 3, 5), QTime(14, 7, 9, 42));
}

// Kept alive for the element handed out.
QDomDocument g_eventDocument;

QDomElement eventElement(const QString& xml)
{
    g_eventDocument.setContent(xml);
    return g_eventDocument.documentElement();
}

// "level|kind|message|data", or "none".
QString describeLine(const QSharedPointer<EventLoggerItemModel>& line)
{
    if (line.isNull())
        return "none";
    return QString("%1|%2|%3|%4").arg(line->getLevel()).arg(line->getType()).arg(line->message(), line->data());
}

QByteArray logText(const QStringList& messages)
{
    QByteArray text;
    for (const QString& message : messages)
        text += qx::tools::DiagnosticLog::line(eventParserClock(), message);
    return text;
}

QByteArray readLog(const QString& name)
{
    QFile file(qx::core::PrivateTempFolder::path() + "/" + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString T(const char* key)
{
    return QString("T(%1)").arg(key);
}

QString onlineProgress(const QString& done, const QString& remaining)
{
    return done + " " + T("QT_BACKUP_BCKP_EVENTLOGGER_FILE_BACKED_UP") + ", " + remaining + " " +
           T("QT_BACKUP_BCKP_EVENTLOGGER_FILE_REMAINING");
}

QString uriEvent(const QString& type, const QString& status, const QString& uri = "/home/u/a.txt")
{
    return QString("<event type=\"%1\"><status>%2</status><uri>%3</uri></event>").arg(type, status, uri);
}

QString mailEvent(const QString& actionCode, const QString& state, const QString& itemType, const QString& fields)
{
    return QString("<event><log><action code=\"%1\"><item><itemtype>%3</itemtype>%4</item>"
                   "<result><state>%2</state></result></action></log></event>")
        .arg(actionCode, state, itemType, fields);
}

} // namespace

class EventParserTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void linesByKindAndStatus_data();
    void linesByKindAndStatus();
    void aHashRetryDoesNotColourTheEnd();
    void completeWithErrorsThenPlain();
    void aRunWithoutItsEndDoesNotColourTheNext();
    void aBackupsEndSaysHowLongItTook();
    void onlineProgressReadsTheCountersProvider();
    void mailProgramEntries_data();
    void mailProgramEntries();
    void aMailEntrySetsAndClearsTheFailedFlag();
    void theCachedTextsFollowTheInterfaceLanguage();
    void theDispatchFillsTheLocalAndOnlineLogs();
    void theLocalLogKeepsTheRunAndTheNewestItems();
};

void EventParserTest::init()
{
    qx::fake::reset();
    EventParser::resetForTesting();
    EventParser::setOnlineCounters(nullptr);
    qx::tools::DiagnosticLog::setClock(&eventParserClock);
    qx::tools::OstrikLog::enableLog(true);
    qputenv("ORBELI_BENCHMARK", "1");
    // The edition's log is written only into a file someone made.
    const QString folder = qx::core::PrivateTempFolder::path();
    QVERIFY(!folder.isEmpty());
    QFile made(folder + "/ostriklog.txt");
    QVERIFY(made.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QFile::remove(folder + "/orbeliBenchmark.txt");
}

void EventParserTest::cleanup()
{
    EventParser::setOnlineCounters(nullptr);
    qx::tools::DiagnosticLog::setClock(nullptr);
    qx::tools::OstrikLog::enableLog(false);
    qunsetenv("ORBELI_BENCHMARK");
    QDir(qx::core::PrivateTempFolder::path()).removeRecursively();
}

void EventParserTest::linesByKindAndStatus_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("textLog");
    QTest::addColumn<QStringList>("benchmarkLog");

    const QString u = "/home/u/a.txt";
    const QString sep = "----------------------";
    const QString ended = "Backup ended in 0 seconds";
    auto row = [&](const char* name, const QString& event, int kind, const QString& line,
                   const QStringList& text = {}, const QStringList& bench = {}) {
        QTest::newRow(name) << event << kind << line << text << bench;
    };
    row("presync_begin", uriEvent("presync_begin", "", "/home/u"), 24,
        "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_PRESYNC_BEGIN") + "|/home/u", {sep, "Backup begin\n"});
    for (const char* status : {"BACKEDUP", "UPDATED", "MOVED"})
        row(qPrintable(QString("sync_item ") + status), uriEvent("sync_item", status), 28,
            "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM") + "|" + u, {"Backuped: " + u});
    row("sync_item ERROR", uriEvent("sync_item", "ERROR"), 28, "0|1|" + T("BCKP_BACKUP_PANEL_STATUS_ERROR") + "|" + u,
        {"Error: unverifiable source file, not backuped: " + u});
    row("sync_item ERROR_DISK_FULL", uriEvent("sync_item", "ERROR_DISK_FULL"), 28,
        "0|1|" + T("BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL") + "|" + u, {"Error: diskfull: " + u});
    row("sync_item ERROR_HASH", uriEvent("sync_item", "ERROR_HASH"), 28, "none",
        {"Error: invalid hash, retrying... " + u});
    row("sync_item ERROR_HASH_EXCEEDED", uriEvent("sync_item", "ERROR_HASH_EXCEEDED"), 28,
        "0|1|" + T("QT_BCKP_HASH_ERROR") + "|" + u, {"Error: destination copy not verifiable: " + u});
    row("sync_item BACKINGUP", uriEvent("sync_item", "BACKINGUP"), 28, "none");
    row("sync_item lower case", uriEvent("sync_item", "backedup"), 28, "none");
    row("sync_end COMPLETE", uriEvent("sync_end", "COMPLETE", "/dev"), 29,
        "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END") + "|/dev", {ended, sep}, {ended});
    row("sync_end INTERRUPTED", uriEvent("sync_end", "INTERRUPTED", "/dev"), 29,
        "2|1|" + T("BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED") + "|/dev", {ended, sep}, {ended});
    row("sync_end without status", "<event type=\"sync_end\" />", 29,
        "2|1|" + T("BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED") + "|", {ended, sep}, {ended});
    row("online_backup_begin", uriEvent("online_backup_begin", ""), 43,
        "2|0|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_BEGIN") + "|" + u, {},
        {sep, "Online Backup begin\n"});
    row("online_backup_info",
        "<event type=\"online_backup_info\"><bytesCompleted>5</bytesCompleted><bytesToTransfer>12</bytesToTransfer>"
        "<fileName>a.txt</fileName><uri>/x</uri></event>",
        44, "2|0|" + onlineProgress("5", "12") + "|a.txt");
    row("online_backup_end", uriEvent("online_backup_end", ""), 45,
        "2|0|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END") + "|" + u, {},
        {"Online Backup ended in 0 seconds"});
    for (const char* status : {"BACKEDUP", "UPDATED", "MOVED", "FILTERED", "NOP"})
        row(qPrintable(QString("online item ") + status), uriEvent("online_backup_item_event", status), 47,
            "2|0|" + onlineProgress("0", "0") + "|" + u, {}, {QString(status) + ": \t" + u});
    row("online item ERROR", uriEvent("online_backup_item_event", "ERROR"), 47,
        "0|0|" + T("BCKP_BACKUP_PANEL_STATUS_ERROR") + "|" + u, {}, {"ERROR: \t" + u});
    row("online item BACKINGUP", uriEvent("online_backup_item_event", "BACKINGUP"), 47, "none", {},
        {"BACKINGUP: \t" + u});
    row("copy_begin", uriEvent("copy_begin", ""), 52, "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_BEGIN") + "|" + u);
    row("copy_end", uriEvent("copy_end", ""), 53, "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_END") + "|" + u);
    row("fs_event COPIED", uriEvent("fs_event", "COPIED"), 54,
        "2|2|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_FS_EVENT") + "|" + u);
    for (const char* status : {"FILE_NOT_FOUND", "NOT_COPIED", "NOT_COPIED_WRITE_ERROR", "NOT_COPIED_FULL"})
        row(qPrintable(QString("fs_event ") + status), uriEvent("fs_event", status), 54,
            "0|2|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_NOT_COPIED") + "|" + u);
    row("fs_event COPYING", uriEvent("fs_event", "COPYING"), 54, "none");
    row("unplugged_device", uriEvent("unplugged_device", "", "/media/KEY"), 58,
        "2|2|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_UNREPLUGGED_DEVICE") + "|/media/KEY");
    row("replugged_device", uriEvent("replugged_device", "", "/media/KEY"), 59,
        "2|2|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_REPLUGGED_DEVICE") + "|/media/KEY");
    row("sys_event", uriEvent("sys_event", "", "x"), 71, "0|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYS_EVENT") + "|x");
    row("presync_end", uriEvent("presync_end", ""), 25, "none");
    row("sync_begin", uriEvent("sync_begin", ""), 27, "none");
    row("copy_info", uriEvent("copy_info", "COPIED"), 55, "none");
    row("unknown", uriEvent("something", "ERROR"), 85, "none");
}

void EventParserTest::linesByKindAndStatus()
{
    QFETCH(QString, event);
    QFETCH(int, kind);
    QFETCH(QString, line);
    QFETCH(QStringList, textLog);
    QFETCH(QStringList, benchmarkLog);
    const auto made = EventParser::parse(eventElement(event), static_cast<lastRequestType_t>(kind));
    QCOMPARE(describeLine(made), line);
    // An item that went well: the logs keep the newest such lines only.
    if (!made.isNull())
        QCOMPARE(made->isItemLine(), (kind == 28 || kind == 44 || kind == 47) && line.startsWith("2|"));
    QCOMPARE(readLog("ostriklog.txt"), logText(textLog));
    QCOMPARE(readLog("orbeliBenchmark.txt"), logText(benchmarkLog));
}

void EventParserTest::aHashRetryDoesNotColourTheEnd()
{
    EventParser::parse(eventElement(uriEvent("sync_item", "ERROR_HASH")), qx::core::REQ_SYNC_ITEM);
    const auto end = EventParser::parse(eventElement(uriEvent("sync_end", "COMPLETE")), qx::core::REQ_SYNC_END);
    QCOMPARE(end->message(), T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"));
}

void EventParserTest::completeWithErrorsThenPlain()
{
    EventParser::parse(eventElement(uriEvent("sync_item", "ERROR")), qx::core::REQ_SYNC_ITEM);
    const QDomElement end = eventElement(uriEvent("sync_end", "COMPLETE"));
    const auto first = EventParser::parse(end, qx::core::REQ_SYNC_END);
    QCOMPARE(describeLine(first), "2|1|" + T("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR") + "|/home/u/a.txt");
    const auto second = EventParser::parse(end, qx::core::REQ_SYNC_END);
    QCOMPARE(second->message(), T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"));
    // With errors wins over an interruption too.
    EventParser::parse(eventElement(uriEvent("sync_item", "ERROR_DISK_FULL")), qx::core::REQ_SYNC_ITEM);
    QCOMPARE(EventParser::parse(eventElement(uriEvent("sync_end", "INTERRUPTED")), qx::core::REQ_SYNC_END)->message(),
             T("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR"));
}

void EventParserTest::aRunWithoutItsEndDoesNotColourTheNext()
{
    EventParser::parse(eventElement(uriEvent("presync_begin", "")), qx::core::REQ_PRESYNC_BEGIN);
    EventParser::parse(eventElement(uriEvent("sync_item", "ERROR_HASH_EXCEEDED")), qx::core::REQ_SYNC_ITEM);
    // The device went away: no "sync_end". The next backup is clean.
    EventParser::parse(eventElement(uriEvent("presync_begin", "")), qx::core::REQ_PRESYNC_BEGIN);
    EventParser::parse(eventElement(uriEvent("sync_item", "BACKEDUP")), qx::core::REQ_SYNC_ITEM);
    QCOMPARE(EventParser::parse(eventElement(uriEvent("sync_end", "COMPLETE")), qx::core::REQ_SYNC_END)->message(),
             T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"));
}

void EventParserTest::aBackupsEndSaysHowLongItTook()
{
    EventParser::parse(eventElement(uriEvent("presync_begin", "")), qx::core::REQ_PRESYNC_BEGIN);
    EventParser::parse(eventElement(uriEvent("sync_end", "COMPLETE")), qx::core::REQ_SYNC_END);
    const QString bench = QString::fromUtf8(readLog("orbeliBenchmark.txt"));
    QVERIFY2(QRegularExpression("^\\S+ \\S+\t\tBackup ended in [01] seconds\n$").match(bench).hasMatch(),
             qPrintable(bench));
    const QString text = QString::fromUtf8(readLog("ostriklog.txt"));
    QVERIFY2(QRegularExpression("\t\tBackup begin\n\n.*\t\tBackup ended in [01] seconds\n.*\t\t-{22}\n$",
                                QRegularExpression::DotMatchesEverythingOption)
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
}

void EventParserTest::onlineProgressReadsTheCountersProvider()
{
    OnlineBackupCounts counts;
    EventParser::setOnlineCounters([&counts] { return counts; });
    counts.backedup = 3;
    counts.processed = 4;
    counts.maxToProcess = 10;
    const QDomElement item = eventElement(uriEvent("online_backup_item_event", "BACKEDUP"));
    QCOMPARE(EventParser::parse(item, qx::core::REQ_ONLINE_BACKUP_ITEM)->message(), onlineProgress("3", "6"));
    // Read as they stand when the line is made.
    counts.backedup = 4;
    counts.processed = 5;
    QCOMPARE(EventParser::parse(item, qx::core::REQ_ONLINE_BACKUP_ITEM)->message(), onlineProgress("4", "5"));
    // Without a provider the counters read 0.
    EventParser::setOnlineCounters(nullptr);
    QCOMPARE(EventParser::parse(item, qx::core::REQ_ONLINE_BACKUP_ITEM)->message(), onlineProgress("0", "0"));
}

void EventParserTest::mailProgramEntries_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("line");
    const QString fileName = "<name>letter.txt</name>";
    QTest::newRow("no log") << "<event><action code=\"1\" /></event>" << "none";
    QTest::newRow("code 16") << mailEvent("16", "1", "ITEM_FILE", fileName) << "none";
    QTest::newRow("code 16 in the low bits") << mailEvent("65552", "1", "ITEM_FILE", fileName) << "none";
    QTest::newRow("failed file") << mailEvent("1", "0", "ITEM_FILE", fileName)
                                 << "0|1|" + T("BCKP_BACKUP_PANEL_STATUS_ERROR") + "|letter.txt";
    QTest::newRow("folder") << mailEvent("1", "1", "ITEM_FOLDER", "<name>Inbox</name>")
                            << "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM") + "|Inbox";
    QTest::newRow("mail") << mailEvent("2", "1", "ITEM_MAIL", "<subject>Hello</subject><name>x</name>")
                          << "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM") + "|Hello";
    const QDateTime noted = QDateTime::fromSecsSinceEpoch(1300000000);
    QTest::newRow("note") << mailEvent("2", "1", "ITEM_NOTES", "<datemodif>1300000000</datemodif>")
                          << "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM") + "|" +
                                 qx::core::LanguageUtils::convertDateInLanguage(noted, "EN");
    QTest::newRow("note without a date") << mailEvent("2", "1", "ITEM_NOTES", "") << "none";
    QTest::newRow("no description") << mailEvent("2", "1", "ITEM_FILE", "") << "none";
}

void EventParserTest::mailProgramEntries()
{
    QFETCH(QString, event);
    QFETCH(QString, line);
    const auto kind = static_cast<lastRequestType_t>(EventParser::kMailProgramEntry);
    QCOMPARE(describeLine(EventParser::parse(eventElement(event), kind)), line);
    QCOMPARE(readLog("ostriklog.txt"), QByteArray());
}

void EventParserTest::aMailEntrySetsAndClearsTheFailedFlag()
{
    const auto kind = static_cast<lastRequestType_t>(EventParser::kMailProgramEntry);
    const QDomElement end = eventElement(uriEvent("sync_end", "COMPLETE"));
    EventParser::parse(eventElement(mailEvent("1", "0", "ITEM_FILE", "<name>a</name>")), kind);
    QCOMPARE(EventParser::parse(end, qx::core::REQ_SYNC_END)->message(),
             T("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR"));
    EventParser::parse(eventElement(uriEvent("sync_item", "ERROR")), qx::core::REQ_SYNC_ITEM);
    EventParser::parse(eventElement(mailEvent("1", "1", "ITEM_FILE", "<name>a</name>")), kind);
    QCOMPARE(EventParser::parse(end, qx::core::REQ_SYNC_END)->message(),
             T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"));
}

void EventParserTest::theCachedTextsFollowTheInterfaceLanguage()
{
    QString language = "EN";
    qx::fake::setAnswer("qxAPP_Translate", [&language](const qx::fake::Call& call) {
        return qx::fake::Answer(call.args.at(0) + L"@" + language.toStdWString());
    });
    const auto app = qx::core::AppActionController::getInstance();
    app->setLanguage("EN");
    const QDomElement item = eventElement(uriEvent("sync_item", "BACKEDUP"));
    QCOMPARE(EventParser::parse(item, qx::core::REQ_SYNC_ITEM)->message(),
             "QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM@EN");
    language = "FR";
    app->setLanguage("FR");
    QCOMPARE(EventParser::parse(item, qx::core::REQ_SYNC_ITEM)->message(),
             "QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM@FR");
    QCOMPARE(EventParser::parse(eventElement(uriEvent("fs_event", "COPIED")), qx::core::REQ_FS_EVENT)->message(),
             "QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_FS_EVENT@FR");
    // Kept while the language stays: the engine is not asked per line.
    qx::fake::clearCalls();
    EventParser::parse(item, qx::core::REQ_SYNC_ITEM);
    QCOMPARE(qx::fake::calls("qxAPP_Translate").size(), std::size_t(0));
    app->setLanguage("EN");
}

void EventParserTest::theDispatchFillsTheLocalAndOnlineLogs()
{
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
    const auto controller = qx::core::BackupActionController::getInstance();
    QVERIFY(!controller.isNull());
    const auto local = qx::model::ModelLazyFactory::getLocalEventLoggerModel();
    const auto online = qx::model::ModelLazyFactory::getOnlineEventLoggerModel();
    local->clear();
    online->clear();

    // A backup the engine ran, as recorded: its begin, each item, its end.
    const QStringList ticks = qx::test::fixtureTicks("events/backup.xml");
    QVERIFY(!ticks.isEmpty());
    qx::test::replay(*controller, ticks);
    QStringList lines;
    for (int row = local->rowCount() - 1; row >= 0; --row)
        lines << describeLine(local->getAt(row));
    const QString backedUp = "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM") + "|/home/user/Documents/";
    const QStringList expected = {
        "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_PRESYNC_BEGIN") + "|",
        backedUp + "Letters",
        backedUp + "Letters/letter0.txt",
        backedUp + "notes.txt",
        backedUp + "Photos",
        backedUp + "Photos/holiday.jpg",
        "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END") + "|",
    };
    QCOMPARE(lines, expected);
    QCOMPARE(online->rowCount(), 0);

    // An online line goes to the online log only.
    qx::test::replay(*controller, {"<events>" + uriEvent("online_backup_begin", "") + "</events>"});
    QCOMPARE(online->rowCount(), 1);
    QCOMPARE(local->rowCount(), lines.size());
    qx::core::ActionControllerLazyFactory::reset();
}

// A long backup the engine ran by itself (live backup: no window shows the
// log): its begin, an error among the first items, 100,000 items, its end.
void EventParserTest::theLocalLogKeepsTheRunAndTheNewestItems()
{
    qx::tools::OstrikLog::enableLog(false);
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
    const auto controller = qx::core::BackupActionController::getInstance();
    QVERIFY(!controller.isNull());
    const auto local = qx::model::ModelLazyFactory::getLocalEventLoggerModel();
    local->clear();
    const int items = 100000;
    const auto itemUri = [](int i) { return QString("/home/u/f%1").arg(i); };
    QStringList ticks;
    QString tick = uriEvent("presync_begin", "", "/home/u");
    for (int i = 0; i < 10; ++i)
        tick += uriEvent("sync_item", "BACKEDUP", itemUri(i));
    tick += uriEvent("sync_item", "ERROR", "/home/u/unreadable");
    for (int i = 10; i < 10 + items; ++i) {
        tick += uriEvent("sync_item", i % 2 ? "BACKEDUP" : "UPDATED", itemUri(i));
        if (i % 250 == 0) {
            ticks << "<events>" + tick + "</events>";
            tick.clear();
        }
    }
    ticks << "<events>" + tick + uriEvent("sync_end", "COMPLETE", "/dev") + "</events>";
    qx::test::replay(*controller, ticks);

    const int kept = EventLoggerModel::kItemLines;
    QCOMPARE(local->rowCount(), kept + 3);
    QCOMPARE(describeLine(local->getAt(0)),
             "2|1|" + T("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR") + "|/dev");
    for (int row = 1; row <= kept; ++row)
        QCOMPARE(local->getAt(row)->data(), itemUri(10 + items - row));
    QCOMPARE(describeLine(local->getAt(kept + 1)), "0|1|" + T("BCKP_BACKUP_PANEL_STATUS_ERROR") + "|/home/u/unreadable");
    QCOMPARE(describeLine(local->getAt(kept + 2)),
             "2|1|" + T("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_PRESYNC_BEGIN") + "|/home/u");
    local->clear();
    qx::core::ActionControllerLazyFactory::reset();
}

QX_TEST_CLASS(EventParserTest)

#include "EventParserTest.moc"
