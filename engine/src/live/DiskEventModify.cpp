/*
 * Decides what a pending modification turns into when a newer event comes for its path. The answer
 * is a fresh event with the full countdown of its own kind; an empty answer means the two stay
 * separate.
 */
#include "live/DiskEventModify.h"

#include "live/DiskEventNew.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"

namespace qx {
namespace live {

DiskEventModify::DiskEventModify(const path& p) : IDiskEvent(kCountdown, p) {}

bool DiskEventModify::isSame(const std::shared_ptr<IDiskEvent>& other) const
{
    // The cast comes first: it gives null for an empty pointer, so getPath() is not called on one.
    return dynamic_cast<const DiskEventModify*>(other.get()) && samePath(other->getPath(), getPath());
}

std::shared_ptr<IDiskEvent> DiskEventModify::merge(const std::shared_ptr<IDiskEvent>& newer) const
{
    // A rename's path is its old path, so one test serves every kind.
    if (!newer || !samePath(newer->getPath(), getPath()))
        return std::shared_ptr<IDiskEvent>();
    if (dynamic_cast<const DiskEventModify*>(newer.get()))
        return std::make_shared<DiskEventModify>(getPath());
    // A modification with 3 ticks left thus becomes a new file that waits 40.
    if (dynamic_cast<const DiskEventNew*>(newer.get()))
        return std::make_shared<DiskEventNew>(getPath());
    if (dynamic_cast<const DiskEventRemove*>(newer.get()))
        return std::make_shared<DiskEventRemove>(getPath());
    if (const DiskEventRename* rename = dynamic_cast<const DiskEventRename*>(newer.get()))
        return std::make_shared<DiskEventRename>(rename->getPath(), rename->getNewPath());
    // Another kind at this path, such as a folder report, is not merged.
    return std::shared_ptr<IDiskEvent>();
}

std::string DiskEventModify::toString() const
{
    return "DiskEventModify:  path=" + quoted(getPath());
}

} // namespace live
} // namespace qx
