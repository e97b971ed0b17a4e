/*
 * Probes for inotify by making an instance and closing it at once, then keeps the yes or no; an
 * opened stream makes its own instance when it runs.
 */
#include "platform/linux/InotifyEvents.h"

#include "platform/linux/InotifyStream.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace qx {
namespace platform {

bool InotifyEvents::isSupported()
{
    std::call_once(m_asked, [this] {
        const int fd = ::inotify_init1(IN_CLOEXEC);
        m_supported = fd >= 0;
        if (fd >= 0)
            ::close(fd);
    });
    return m_supported;
}

std::unique_ptr<EventStream> InotifyEvents::open(const EventStreamSettings& settings)
{
    return std::unique_ptr<EventStream>(new InotifyStream(settings));
}

} // namespace platform
} // namespace qx
