#pragma once
// File-system events on inotify. The system can watch folders when an
// inotify instance can be made; that is asked once, on the first
// isSupported(), and the answer kept. fanotify is not used: its marks on a
// whole file system need CAP_SYS_ADMIN, which a desktop user's process lacks,
// and its per-folder marks tell nothing that inotify does not.
//
// Any thread may call; the answer is guarded by a once-flag.

#include "platform/FileSystemEvents.h"

#include <mutex>

namespace qx {
namespace platform {

class InotifyEvents : public FileSystemEvents {
  public:
    bool isSupported() override;
    std::unique_ptr<EventStream> open(const EventStreamSettings& settings) override;

  private:
    std::once_flag m_asked;
    bool m_supported = false;
};

} // namespace platform
} // namespace qx
