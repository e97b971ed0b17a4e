/*
 * Turns one engine event into at most one line for the event log, and writes some events to the
 * text logs as well. parse chooses by the kind of event and hands backup items, the end of a
 * backup and mail entries to their own methods. Static fields link the separate calls: a begin
 * event stores the start time, failed items raise the error flag, and the end event uses both and
 * clears the flag. Events must therefore arrive in the engine's order, and calls must not overlap,
 * since nothing is locked.
 */
#include "parser/EventParser.h"

#include "core/AppActionController.h"
#include "core/LanguageUtils.h"
#include "parser/DomText.h"
#include "tools/BenchmarkLogs.h"
#include "tools/OstrikLog.h"

namespace qx {
namespace parser {

using model::EventLoggerItemModel;
// A null Line means that the event gives nothing to show, so whoever calls parse has to test for
// it.
typedef QSharedPointer<EventLoggerItemModel> Line;

// Raised by failed local backup items, overwritten by mail entries, and read and cleared by
// endOfBackup.
bool EventParser::isError_ = false;
// Shared by the local and the online backup: a duration counts from whichever begin event came
// last.
QDateTime EventParser::startTime_;
QString EventParser::backedupS_;
QString EventParser::copiedS_;
// The language backedupS_ and copiedS_ were loaded for; null as long as they have not been loaded.
QString EventParser::localizedIn_;
EventParser::OnlineCounters EventParser::onlineCounters_;

namespace {

const char kSeparator[] = "----------------------";

QString tr(const char* key)
{
    return core::AppActionController::translate(QString::fromLatin1(key));
}

Line makeLine(EventLoggerItemModel::level_t level, EventLoggerItemModel::type_t type, const QString& message,
              const QString& data)
{
    return Line(new EventLoggerItemModel(level, type, message, data));
}

// Marks a line about one item that went well: the logs keep the newest only.
Line markedItemLine(Line line)
{
    line->setItemLine(true);
    return line;
}

// The comparison is exact and case-sensitive, so a status in other letters or with blanks around
// it does not match.
bool isOneOf(const QString& status, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        if (status == QLatin1String(text))
            return true;
    return false;
}

// Seconds from the start to now, as text; 0 when no start was seen.
QString secondsSince(const QDateTime& start)
{
    // secsTo returns 0 for an invalid start. Both times come from the system clock, so setting the
    // clock during a backup shifts the result.
    return QString::number(start.secsTo(QDateTime::currentDateTime()));
}

} // namespace

// Replaces the one callback shared by all users of the class. It may be empty: parse tests it
// before the call and then uses default counts.
void EventParser::setOnlineCounters(OnlineCounters counters)
{
    onlineCounters_ = std::move(counters);
}

// The null language makes the next localizeIfNeeded load both texts again. The counters callback
// is left in place.
void EventParser::resetForTesting()
{
    isError_ = false;
    startTime_ = QDateTime();
    backedupS_.clear();
    copiedS_.clear();
    localizedIn_ = QString();
}

void EventParser::localize()
{
    backedupS_ = tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM");
    copiedS_ = tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_FS_EVENT");
    // Not null, even for the empty language: made once.
    localizedIn_ = core::LanguageUtils::interfaceLanguage();
    // If the language stayed null, localizeIfNeeded would take the texts as not loaded and fetch
    // them again for each item.
    if (localizedIn_.isNull())
        localizedIn_ = QLatin1String("");
}

void EventParser::localizeIfNeeded()
{
    // A switch of the interface language between two items is noticed here, so the next line
    // already uses the new texts.
    if (localizedIn_.isNull() || localizedIn_ != core::LanguageUtils::interfaceLanguage())
        localize();
}

// With done "3" and remaining "5" the result is "3", the backed-up text, a comma, "5" and the
// remaining text. Both numbers arrive as text and are not checked.
QString EventParser::progress(const QString& done, const QString& remaining)
{
    return done + QLatin1Char(' ') + tr("QT_BACKUP_BCKP_EVENTLOGGER_FILE_BACKED_UP") + QLatin1String(", ") +
           remaining + QLatin1Char(' ') + tr("QT_BACKUP_BCKP_EVENTLOGGER_FILE_REMAINING");
}

// Status and uri are read up front for all kinds; a missing child just gives an empty string. A
// kind or status without a case of its own ends in a null Line.
Line EventParser::parse(const QDomElement& event, core::lastRequestType_t kind)
{
    const QString status = childText(event, "status");
    const QString uri = childText(event, "uri");
    // Switching on the plain int lets kMailProgramEntry stand as a case beside the REQ_ kinds.
    switch (static_cast<int>(kind)) {
    case core::REQ_PRESYNC_BEGIN:
        tools::OstrikLog::log(QLatin1String(kSeparator));
        tools::OstrikLog::log(QStringLiteral("Backup begin\n"));
        startTime_ = QDateTime::currentDateTime();
        // A backup that never reported its end must not colour this one.
        isError_ = false;
        return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_PRESYNC_BEGIN"), uri);
    case core::REQ_SYNC_ITEM:
        return parseBackupItem(status, uri);
    case core::REQ_SYNC_END:
        return endOfBackup(status, uri);
    case core::REQ_ONLINE_BACKUP_BEGIN:
        tools::BenchmarkLogs::log(QLatin1String(kSeparator));
        tools::BenchmarkLogs::log(QStringLiteral("Online Backup begin\n"));
        // Unlike the local begin, this leaves isError_ alone: online items never raise it, and the
        // online end does not read it.
        startTime_ = QDateTime::currentDateTime();
        return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::ONLINE_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_BEGIN"), uri);
    case core::REQ_ONLINE_BACKUP_INFO:
        // The two figures are the event's own byte texts, passed on unconverted, and the line's
        // data is fileName instead of uri.
        return markedItemLine(makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::ONLINE_TYPE,
                                 progress(childText(event, "bytesCompleted"), childText(event, "bytesToTransfer")),
                                 childText(event, "fileName")));
    case core::REQ_ONLINE_BACKUP_END:
        tools::BenchmarkLogs::log(QStringLiteral("Online Backup ended in ") + secondsSince(startTime_) +
                                  QStringLiteral(" seconds"));
        return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::ONLINE_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END"), uri);
    case core::REQ_ONLINE_BACKUP_ITEM:
        // Logged before the status is looked at, so items that give no line still appear in the
        // benchmark log.
        tools::BenchmarkLogs::log(status + QStringLiteral(": \t") + uri);
        if (isOneOf(status, {"BACKEDUP", "UPDATED", "MOVED", "FILTERED", "NOP"})) {
            // With 3 backed up, 4 processed and 10 to process, the line reports 3 done and 10 - 4
            // = 6 remaining.
            const OnlineBackupCounts counts = onlineCounters_ ? onlineCounters_() : OnlineBackupCounts();
            return markedItemLine(makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::ONLINE_TYPE,
                                     progress(QString::number(counts.backedup),
                                              QString::number(counts.maxToProcess - counts.processed)),
                                     uri));
        }
        // Only the line tells of this error; isError_ is not set, so the closing line of a local
        // backup does not depend on it.
        if (status == QLatin1String("ERROR"))
            return makeLine(EventLoggerItemModel::ERROR_LEVEL, EventLoggerItemModel::ONLINE_TYPE,
                            tr("BCKP_BACKUP_PANEL_STATUS_ERROR"), uri);
        return Line();
    case core::REQ_COPY_BEGIN:
        return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_BEGIN"), uri);
    case core::REQ_COPY_END:
        return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_END"), uri);
    case core::REQ_FS_EVENT:
        if (status == QLatin1String("COPIED")) {
            // copiedS_ is empty until the first load, so this call has to come before its use
            // below.
            localizeIfNeeded();
            return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::SYSTEM_TYPE, copiedS_, uri);
        }
        if (isOneOf(status, {"FILE_NOT_FOUND", "NOT_COPIED", "NOT_COPIED_WRITE_ERROR", "NOT_COPIED_FULL"}))
            return makeLine(EventLoggerItemModel::ERROR_LEVEL, EventLoggerItemModel::SYSTEM_TYPE,
                            tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_NOT_COPIED"), uri);
        return Line();
    case core::REQ_UNPLUGGED_DEVICE:
        return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::SYSTEM_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_UNREPLUGGED_DEVICE"), uri);
    case core::REQ_REPLUGGED_DEVICE:
        return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::SYSTEM_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_REPLUGGED_DEVICE"), uri);
    case core::REQ_SYS_EVENT:
        return makeLine(EventLoggerItemModel::ERROR_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYS_EVENT"), uri);
    case kMailProgramEntry:
        return mailEntry(event);
    default:
        return Line();
    }
}

// Handles one local item. Each final failure raises isError_, which endOfBackup later turns into
// the "with error" text.
Line EventParser::parseBackupItem(const QString& status, const QString& uri)
{
    if (isOneOf(status, {"BACKEDUP", "UPDATED", "MOVED"})) {
        tools::OstrikLog::log(QStringLiteral("Backuped: ") + uri);
        localizeIfNeeded();
        return markedItemLine(
            makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::LOCAL_TYPE, backedupS_, uri));
    }
    if (status == QLatin1String("ERROR")) {
        isError_ = true;
        tools::OstrikLog::log(QStringLiteral("Error: unverifiable source file, not backuped: ") + uri);
        return makeLine(EventLoggerItemModel::ERROR_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("BCKP_BACKUP_PANEL_STATUS_ERROR"), uri);
    }
    if (status == QLatin1String("ERROR_DISK_FULL")) {
        isError_ = true;
        tools::OstrikLog::log(QStringLiteral("Error: diskfull: ") + uri);
        return makeLine(EventLoggerItemModel::ERROR_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL"), uri);
    }
    // Not yet a failure: the copy is tried again, so there is no line and isError_ stays as it is.
    // ERROR_HASH_EXCEEDED below is the final outcome.
    if (status == QLatin1String("ERROR_HASH")) {
        tools::OstrikLog::log(QStringLiteral("Error: invalid hash, retrying... ") + uri);
        return Line();
    }
    if (status == QLatin1String("ERROR_HASH_EXCEEDED")) {
        tools::OstrikLog::log(QStringLiteral("Error: destination copy not verifiable: ") + uri);
        isError_ = true;
        return makeLine(EventLoggerItemModel::ERROR_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("QT_BCKP_HASH_ERROR"), uri);
    }
    // Other statuses leave no trace, neither a line nor a log entry.
    return Line();
}

Line EventParser::endOfBackup(const QString& status, const QString& uri)
{
    // An earlier error outranks the status: COMPLETE gives the plain end text only when no item
    // failed.
    const char* key = isError_                                   ? "QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR"
                      : status == QLatin1String("COMPLETE") ? "QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"
                                                             : "BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED";
    // Cleared only after the key is chosen, so that the next backup starts without this one's
    // errors.
    isError_ = false;
    const QString ended = QStringLiteral("Backup ended in ") + secondsSince(startTime_) + QStringLiteral(" seconds");
    tools::OstrikLog::log(ended);
    tools::OstrikLog::log(QLatin1String(kSeparator));
    tools::BenchmarkLogs::log(ended);
    // The level is INFO for all three outcomes; only the text tells them apart.
    return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::LOCAL_TYPE, tr(key), uri);
}

Line EventParser::mailEntry(const QDomElement& event)
{
    const QDomElement log = event.firstChildElement(QStringLiteral("log"));
    if (log.isNull())
        return Line();
    const QDomElement action = log.firstChildElement(QStringLiteral("action"));
    // Only the low 16 bits of the code count: 65552 is 0x10010, which masks to 16, so that entry
    // is skipped. A missing code reads as 0 and passes.
    if (!action.isNull() && (action.attribute(QStringLiteral("code")).toInt() & 0xFFFF) == 16)
        return Line();
    // Searches all depths below the event and takes the first match. Without a "state" element the
    // text is empty, which counts as no error.
    const QString state = event.elementsByTagName(QStringLiteral("state")).item(0).toElement().text();
    const QString data = getItemDescription(event);
    // Has to come before the flag is assigned, so that an entry without a description does not
    // change isError_.
    if (data.isEmpty())
        return Line();
    // Assigned, not accumulated: the flag follows the latest described entry, and a good one
    // clears an earlier error.
    isError_ = state == QLatin1String("0");
    if (isError_)
        return makeLine(EventLoggerItemModel::ERROR_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                        tr("BCKP_BACKUP_PANEL_STATUS_ERROR"), data);
    return makeLine(EventLoggerItemModel::INFO_LEVEL, EventLoggerItemModel::LOCAL_TYPE,
                    tr("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM"), data);
}

QString EventParser::getItemDescription(QDomElement event)
{
    // A missing step gives a null element, on which the further lookups are harmless; the type is
    // then empty and so is the result.
    const QDomElement item = event.firstChildElement(QStringLiteral("log"))
                                 .firstChildElement(QStringLiteral("action"))
                                 .firstChildElement(QStringLiteral("item"));
    const QString type = childText(item, "itemtype");
    if (type == QLatin1String("ITEM_FOLDER") || type == QLatin1String("ITEM_FILE"))
        return childText(item, "name");
    if (type == QLatin1String("ITEM_NOTES")) {
        bool isNumber = false;
        const qint64 seconds = childText(item, "datemodif").toLongLong(&isNumber);
        // Without a numeric date a note has no description, and mailEntry then drops the entry.
        if (!isNumber)
            return QString();
        // The number counts seconds, not milliseconds, from the start of 1970 UTC.
        return core::LanguageUtils::convertDateInLanguage(QDateTime::fromSecsSinceEpoch(seconds),
                                                          core::LanguageUtils::interfaceLanguage());
    }
    // Serves each remaining type, a missing one included; an empty subject makes mailEntry give no
    // line.
    return childText(item, "subject");
}

} // namespace parser
} // namespace qx
