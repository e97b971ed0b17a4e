/*
 * Turns a removal and a creation that follows it into one event, either a modification or a move.
 */
#include "live/DiskEventRemove.h"

#include "live/DiskEventModify.h"
#include "live/DiskEventNew.h"
#include "live/DiskEventRename.h"

namespace qx {
namespace live {

DiskEventRemove::DiskEventRemove(const path& p) : IDiskEvent(kCountdown, p) {}

bool DiskEventRemove::isSame(const std::shared_ptr<IDiskEvent>& other) const
{
    return dynamic_cast<const DiskEventRemove*>(other.get()) && samePath(other->getPath(), getPath());
}

std::shared_ptr<IDiskEvent> DiskEventRemove::merge(const std::shared_ptr<IDiskEvent>& newer) const
{
    if (!newer)
        return std::shared_ptr<IDiskEvent>();
    // The path is not required to match yet, because a moved file turns up at another path.
    const bool same = samePath(newer->getPath(), getPath());
    if (dynamic_cast<const DiskEventNew*>(newer.get())) {
        // Tested before the name, since equal paths also have equal names and would otherwise give
        // a rename onto itself.
        if (same)
            return std::make_shared<DiskEventModify>(getPath());
        // Removing /a/x.txt and then creating /b/x.txt gives a rename from /a/x.txt to /b/x.txt.
        // With a countdown of 1 tick, the new file must be reported before the removal is taken.
        if (newer->getPath().filename().native() == getPath().filename().native())
            return std::make_shared<DiskEventRename>(getPath(), newer->getPath());
    }
    if (same)
        return std::make_shared<DiskEventRemove>(getPath());
    return std::shared_ptr<IDiskEvent>();
}

std::string DiskEventRemove::toString() const
{
    return "DiskEventRemove: path=" + quoted(getPath());
}

} // namespace live
} // namespace qx
