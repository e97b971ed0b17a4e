#pragma once
// A file's content or attributes changed. Countdown 20 ticks (5 s).
// Merged with a newer event of its path: modify stays modify, new gives new,
// remove gives remove, a rename from its path gives that rename.

#include "live/IDiskEvent.h"

namespace qx {
namespace live {

class DiskEventModify : public IDiskEvent {
  public:
    static const std::uint8_t kCountdown = 20;

    explicit DiskEventModify(const path& p);

    bool isSame(const std::shared_ptr<IDiskEvent>& other) const override;
    std::shared_ptr<IDiskEvent> merge(const std::shared_ptr<IDiskEvent>& newer) const override;
    // "DiskEventModify:  path=" (two blanks) and the quoted path.
    std::string toString() const override;
};

} // namespace live
} // namespace qx
