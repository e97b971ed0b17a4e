/*
 * Folds later events of a created file into its creation, so that a file still being set up is
 * reported once, under its latest path.
 */
#include "live/DiskEventNew.h"

#include "live/DiskEventNop.h"
#include "live/DiskEventRemove.h"
#include "live/DiskEventRename.h"

namespace qx {
namespace live {

DiskEventNew::DiskEventNew(const path& p) : IDiskEvent(kCountdown, p) {}

bool DiskEventNew::isSame(const std::shared_ptr<IDiskEvent>& other) const
{
    return dynamic_cast<const DiskEventNew*>(other.get()) && samePath(other->getPath(), getPath());
}

std::shared_ptr<IDiskEvent> DiskEventNew::merge(const std::shared_ptr<IDiskEvent>& newer) const
{
    // For a rename this compares the old path: new A, then A to B, passes here.
    if (!newer || !samePath(newer->getPath(), getPath()))
        return std::shared_ptr<IDiskEvent>();
    if (dynamic_cast<const DiskEventRemove*>(newer.get()))
        return std::make_shared<DiskEventNop>(getPath());
    // The old path A was not reported yet, so new B tells the whole story, with 40 fresh ticks.
    if (const DiskEventRename* rename = dynamic_cast<const DiskEventRename*>(newer.get()))
        return std::make_shared<DiskEventNew>(rename->getNewPath());
    return std::make_shared<DiskEventNew>(getPath());
}

std::string DiskEventNew::toString() const
{
    return "DiskEventNew: path=" + quoted(getPath());
}

} // namespace live
} // namespace qx
