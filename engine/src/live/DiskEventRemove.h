#pragma once
// A file was removed. Countdown 1 tick. Merged with a newer event: a new file
// at its path makes it a modification, a new file of the same name elsewhere
// makes it a rename (the file moved), anything else at its path keeps it a
// removal.

#include "live/IDiskEvent.h"

namespace qx {
namespace live {

class DiskEventRemove : public IDiskEvent {
  public:
    static const std::uint8_t kCountdown = 1;

    explicit DiskEventRemove(const path& p);

    bool isSame(const std::shared_ptr<IDiskEvent>& other) const override;
    std::shared_ptr<IDiskEvent> merge(const std::shared_ptr<IDiskEvent>& newer) const override;
    // "DiskEventRemove: path=" and the quoted path.
    std::string toString() const override;
};

} // namespace live
} // namespace qx
