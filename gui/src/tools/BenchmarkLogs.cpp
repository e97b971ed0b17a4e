/*
 * Checks the environment anew on each call, then hands the message to DiagnosticLog with file
 * creation allowed.
 */
#include "tools/BenchmarkLogs.h"

#include "tools/DiagnosticLog.h"

#include <QByteArray>

namespace qx {
namespace tools {

void BenchmarkLogs::log(const QString& message)
{
    if (qgetenv("ORBELI_BENCHMARK") != "1")
        return;
    DiagnosticLog::append(QStringLiteral("orbeliBenchmark.txt"), message, true);
}

} // namespace tools
} // namespace qx
