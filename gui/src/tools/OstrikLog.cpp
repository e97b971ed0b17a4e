/*
 * Passes messages to DiagnosticLog while the switch is on; it starts off, so earlier messages are
 * dropped.
 */
#include "tools/OstrikLog.h"

#include "tools/DiagnosticLog.h"

namespace qx {
namespace tools {

bool OstrikLog::enableLog_ = false;

void OstrikLog::enableLog(bool enable)
{
    enableLog_ = enable;
}

void OstrikLog::log(const QString& message)
{
    if (!enableLog_)
        return;
    DiagnosticLog::append(QStringLiteral("ostriklog.txt"), message, false);
}

} // namespace tools
} // namespace qx
