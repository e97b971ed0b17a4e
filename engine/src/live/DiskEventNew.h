#pragma once
// A file was created. Countdown 40 ticks (10 s). Merged with a newer event of
// its path: a remove cancels both (a nop, which is not queued), a rename
// gives a new file at the new path, anything else keeps it new.

#include "live/IDiskEvent.h"

namespace qx {
namespace live {

class DiskEventNew : public IDiskEvent {
  public:
    static const std::uint8_t kCountdown = 40;

    explicit DiskEventNew(const path& p);

    bool isSame(const std::shared_ptr<IDiskEvent>& other) const override;
    std::shared_ptr<IDiskEvent> merge(const std::shared_ptr<IDiskEvent>& newer) const override;
    // "DiskEventNew: path=" and the quoted path.
    std::string toString() const override;
};

} // namespace live
} // namespace qx
