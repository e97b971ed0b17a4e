/*
 * Stands for changes that cancel out; as a merge result it makes the queue erase the pending event
 * instead of storing this one.
 */
#include "live/DiskEventNop.h"

namespace qx {
namespace live {

DiskEventNop::DiskEventNop(const path& p) : IDiskEvent(kCountdown, p) {}

bool DiskEventNop::isSame(const std::shared_ptr<IDiskEvent>& other) const
{
    return dynamic_cast<const DiskEventNop*>(other.get()) && samePath(other->getPath(), getPath());
}

std::shared_ptr<IDiskEvent> DiskEventNop::merge(const std::shared_ptr<IDiskEvent>&) const
{
    // Empty means "not merged", so a newer event is queued by itself.
    return std::shared_ptr<IDiskEvent>();
}

std::string DiskEventNop::toString() const
{
    return "DiskEventNop: path=" + quoted(getPath());
}

} // namespace live
} // namespace qx
