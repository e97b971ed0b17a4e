/*
 * Writes one line per call: append() has line() build the complete bytes, and only then opens,
 * writes and closes the file. No descriptor outlives a call, and the only shared state is the
 * clock pointer, which is atomic.
 */
#include "tools/DiagnosticLog.h"

#include "core/PrivateTempFolder.h"

#include <QLocale>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace qx {
namespace tools {

namespace {

std::atomic<DiagnosticLog::Clock> s_clock{nullptr};

} // namespace

// The C locale keeps the digits of the time the same whatever locale the user has set.
QByteArray DiagnosticLog::line(const QDateTime& time, const QString& message)
{
    return (QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QStringLiteral("\t\t") +
            message + QLatin1Char('\n'))
        .toUtf8();
}

void DiagnosticLog::append(const QString& fileName, const QString& message, bool create)
{
    const Clock clock = s_clock.load();
    const QByteArray text = line(clock ? clock() : QDateTime::currentDateTime(), message);
    const int fd = core::PrivateTempFolder::openForAppend(fileName, create);
    if (fd < 0)
        return;
    const char* data = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        // write() may take fewer bytes than asked, so data and left advance by what it took until
        // nothing is left.
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            // A signal came before anything was written, so the same bytes are tried again;
            // another error gives up the rest of the line.
            if (errno == EINTR)
                continue;
            break;
        }
        data += written;
        left -= written;
    }
    ::close(fd);
}

void DiagnosticLog::setClock(Clock clock)
{
    s_clock.store(clock);
}

} // namespace tools
} // namespace qx
