#pragma once
// A file got another name or place: the base path is the old path O, the new
// path W. Countdown 30 ticks (7.5 s). Merged with a newer event: the same
// rename stays; a rename of W onward to X gives O to X; a new file at W gives
// a new file at W; a removal of W gives a removal of O; anything else at W or
// O keeps the rename.

#include "live/IDiskEvent.h"

namespace qx {
namespace live {

class DiskEventRename : public IDiskEvent {
  public:
    static const std::uint8_t kCountdown = 30;

    DiskEventRename(const path& oldPath, const path& newPath);

    bool isSame(const std::shared_ptr<IDiskEvent>& other) const override;
    std::shared_ptr<IDiskEvent> merge(const std::shared_ptr<IDiskEvent>& newer) const override;
    // "DiskEventRename: old=" the quoted old path, " new=" the quoted new path.
    std::string toString() const override;

    const path& getNewPath() const { return m_newPath; }

  private:
    path m_newPath;
};

} // namespace live
} // namespace qx
