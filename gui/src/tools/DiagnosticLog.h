#pragma once
// What the program's two optional plain-text logs share (OstrikLog,
// BenchmarkLogs): a line is the local time "yyyy-MM-dd hh:mm:ss.zzz", two
// tabs, the message unchanged, and a line feed, in UTF-8. Each line opens its
// file in the user's private temporary folder (core::PrivateTempFolder),
// appends and closes it; a file that is a link, not a regular file, not the
// user's or writable by others is never written. A line that cannot be
// written is dropped; nothing is reported.
//
// Threads: any thread, but the clock is set by tests only, before logging.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qx {
namespace tools {

class DiagnosticLog {
  public:
    typedef QDateTime (*Clock)();

    static QByteArray line(const QDateTime& time, const QString& message);
    // Appends one line at the clock's time to the file of that name; with
    // create a missing file is created 0600, else the line is dropped.
    static void append(const QString& fileName, const QString& message, bool create);
    // The time source of append(); null puts back the local time.
    static void setClock(Clock clock);

  private:
    DiagnosticLog() = delete;
};

} // namespace tools
} // namespace qx
