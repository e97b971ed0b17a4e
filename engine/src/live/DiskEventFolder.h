#pragma once
// Something changed in a folder: the kind the file-system watcher reports.
// Recursive: the whole tree below the folder may have changed. Countdown 20
// ticks (5 s). Two reports for one folder merge into one, recursive when
// either was.

#include "live/IDiskEvent.h"

namespace qx {
namespace live {

class DiskEventFolder : public IDiskEvent {
  public:
    static const std::uint8_t kCountdown = 20;

    DiskEventFolder(const path& p, bool recursive);

    bool isSame(const std::shared_ptr<IDiskEvent>& other) const override;
    std::shared_ptr<IDiskEvent> merge(const std::shared_ptr<IDiskEvent>& newer) const override;
    // "DiskEventFolder: <path>", then " (recursive)" when recursive.
    std::string toString() const override;
    virtual bool isRecursive() const;

  private:
    bool m_recursive;
};

} // namespace live
} // namespace qx
