#pragma once
// Turns one backup engine event into at most one line of an event log
// (model::EventLoggerItemModel). The backup controller's dispatch offers it
// every event after the event's own handler and adds the line to the online
// log when its kind is ONLINE_TYPE, to the local log otherwise.
//
// On the way it writes the two optional plain-text logs: the edition's event
// log (tools::OstrikLog: local backups) and the benchmark log
// (tools::BenchmarkLogs: how long backups took, each item of an online
// backup). Lines by kind and status:
//
//   kind  status                        text log / benchmark log      line
//   24    any                           separator, "Backup begin\n"   info local, presync begin
//   28    BACKEDUP, UPDATED, MOVED      "Backuped: " uri              info local, backed up
//   28    ERROR                         "Error: unverifiable ..."     error local, not backed up
//   28    ERROR_DISK_FULL               "Error: diskfull: " uri       error local, not enough space
//   28    ERROR_HASH                    "Error: invalid hash, ..."    none (the copy is retried)
//   28    ERROR_HASH_EXCEEDED           "Error: destination copy ..." error local, hash error
//   29    any                           duration, separator / duration  info local: with errors,
//                                                                      complete or interrupted
//   43    any                           - / separator, "Online ..."   info online, begin
//   44    any                           -                             info online, byte progress
//   45    any                           - / duration                  info online, end
//   47    (any, first) BACKEDUP, UPDATED, MOVED, FILTERED, NOP
//                                       - / status ": \t" uri         info online, file progress
//   47    ERROR                         - / as above                  error online, not backed up
//   52/53 any                           -                             info local, restore begin/end
//   54    COPIED                        -                             info system, copied
//   54    FILE_NOT_FOUND, NOT_COPIED, NOT_COPIED_WRITE_ERROR, NOT_COPIED_FULL
//                                       -                             error system, not copied
//   58/59 any                           -                             info system, unplugged/plugged
//   71    any                           -                             error local, system event
//   72    a mail program's log entry    -                             see getItemDescription
// Any other kind or status gives no line and writes nothing. The data of a
// line is the event's "uri" (kind 44: "fileName"). The information lines of
// kinds 28, 44 and 47 are item lines (EventLoggerItemModel::isItemLine), of
// which a log keeps the newest only.
//
// State across events (class-wide): whether an item of the running local
// backup failed, reset when a backup begins ("presync_begin") and when its
// end has been logged, so the end says "complete with errors" for that
// backup only; when the running backup (local or online) began, for the
// duration lines. The two texts of backed-up and copied lines are cached in
// the interface language they were made in and made again when it changes.
//
// The online progress line of kind 47 reads the online backup's counters
// through a provider (setOnlineCounters); without one they read 0.
//
// Threads: the GUI thread only (the poller's dispatch); nothing is locked.

#include "core/RequestResult.h"
#include "model/EventLoggerItemModel.h"

#include <QDateTime>
#include <QDomElement>
#include <QSharedPointer>
#include <QString>

#include <functional>

namespace qx {
namespace parser {

// The counters of the running online backup.
struct OnlineBackupCounts {
    int backedup = 0;
    int processed = 0;
    int maxToProcess = 0;
};

class EventParser {
  public:
    typedef std::function<OnlineBackupCounts()> OnlineCounters;

    // The kind of a mail program's log entry: no engine event name maps to
    // it, but a caller may hand one over.
    static const int kMailProgramEntry = 72;

    // The line of the event; null when it gives none.
    static QSharedPointer<model::EventLoggerItemModel> parse(const QDomElement& event, core::lastRequestType_t kind);
    // The line of a "sync_item" of that status and uri (its first "status"
    // and "uri"), as parse gives it.
    static QSharedPointer<model::EventLoggerItemModel> parseBackupItem(const QString& status, const QString& uri);
    // The item a mail program's log entry names (log/action/item): the name
    // of a folder or file, the modification date of a note (seconds since
    // 1970 UTC, written for the interface language; empty when it is not a
    // number), else its subject.
    static QString getItemDescription(QDomElement event);
    // Translates the backed-up and copied texts again.
    static void localize();

    // Where kind 47 reads the online counters; null: zeros.
    static void setOnlineCounters(OnlineCounters counters);

    // Tests: the state of a freshly started program (the counters provider
    // stays).
    static void resetForTesting();

  private:
    EventParser() = delete;

    static QSharedPointer<model::EventLoggerItemModel> endOfBackup(const QString& status, const QString& uri);
    static QSharedPointer<model::EventLoggerItemModel> mailEntry(const QDomElement& event);
    static QString progress(const QString& done, const QString& remaining);
    // The backed-up and copied texts in the current interface language.
    static void localizeIfNeeded();

    static bool isError_;
    static QDateTime startTime_;
    static QString backedupS_;
    static QString copiedS_;
    // The interface language backedupS_ and copiedS_ were made in; null
    // before the first localize().
    static QString localizedIn_;
    static OnlineCounters onlineCounters_;
};

} // namespace parser
} // namespace qx
