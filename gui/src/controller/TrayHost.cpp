/*
 * Each answer is asked of Qt afresh at every call, so a change on the desktop shows at the next
 * one, unless setForTesting has fixed it with 0 or more.
 */
#include "controller/TrayHost.h"

#include <QSystemTrayIcon>

namespace qx {
namespace controller {

namespace {

int s_available = -1;
int s_messages = -1;

} // namespace

bool TrayHost::available()
{
    return s_available < 0 ? QSystemTrayIcon::isSystemTrayAvailable() : s_available != 0;
}

bool TrayHost::showsMessages()
{
    return s_messages < 0 ? QSystemTrayIcon::supportsMessages() : s_messages != 0;
}

void TrayHost::setForTesting(int available, int messages)
{
    s_available = available;
    s_messages = messages;
}

} // namespace controller
} // namespace qx
