#pragma once
// Changes that cancel out (a file made and removed again). The queue drops a
// merge that gives one; the live worker builds them to say "nothing to do".
// Countdown 255 ticks. Never merged.

#include "live/IDiskEvent.h"

namespace qx {
namespace live {

class DiskEventNop : public IDiskEvent {
  public:
    static const std::uint8_t kCountdown = 255;

    explicit DiskEventNop(const path& p);

    bool isSame(const std::shared_ptr<IDiskEvent>& other) const override;
    std::shared_ptr<IDiskEvent> merge(const std::shared_ptr<IDiskEvent>& newer) const override;
    // "DiskEventNop: path=" and the quoted path.
    std::string toString() const override;
};

} // namespace live
} // namespace qx
