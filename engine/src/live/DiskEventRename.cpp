/*
 * Follows a renamed file through later events, so that a chain of changes ends as one event. The
 * order of the tests matters: the exact cases come first, and the last test catches what remains
 * at either path.
 */
#include "live/DiskEventRename.h"

#include "live/DiskEventNew.h"
#include "live/DiskEventRemove.h"

namespace qx {
namespace live {

DiskEventRename::DiskEventRename(const path& oldPath, const path& newPath)
    : IDiskEvent(kCountdown, oldPath), m_newPath(newPath)
{
}

bool DiskEventRename::isSame(const std::shared_ptr<IDiskEvent>& other) const
{
    const DiskEventRename* rename = dynamic_cast<const DiskEventRename*>(other.get());
    // Both ends must match; two renames from one old path to different new paths differ.
    return rename && samePath(rename->getPath(), getPath()) && samePath(rename->getNewPath(), getNewPath());
}

std::shared_ptr<IDiskEvent> DiskEventRename::merge(const std::shared_ptr<IDiskEvent>& newer) const
{
    if (!newer)
        return std::shared_ptr<IDiskEvent>();
    const path& o = getPath();
    const path& w = getNewPath();
    if (const DiskEventRename* rename = dynamic_cast<const DiskEventRename*>(newer.get())) {
        if (samePath(rename->getPath(), o) && samePath(rename->getNewPath(), w))
            return std::make_shared<DiskEventRename>(o, w);
        // Renames chain: a to b, then b to c, gives a to c, as b was just a stop on the way.
        if (samePath(rename->getPath(), w))
            return std::make_shared<DiskEventRename>(o, rename->getNewPath());
    }
    if (dynamic_cast<const DiskEventNew*>(newer.get()) && samePath(newer->getPath(), w))
        return std::make_shared<DiskEventNew>(w);
    // After a to b, removing b means that the file once known as a is gone, so a is the path to
    // report.
    if (dynamic_cast<const DiskEventRemove*>(newer.get()) && samePath(newer->getPath(), w))
        return std::make_shared<DiskEventRemove>(o);
    // A modification of the new path, for example, ends here: the rename stays, but waits its full
    // 30 ticks again.
    if (samePath(newer->getPath(), w) || samePath(newer->getPath(), o))
        return std::make_shared<DiskEventRename>(o, w);
    return std::shared_ptr<IDiskEvent>();
}

std::string DiskEventRename::toString() const
{
    return "DiskEventRename: old=" + quoted(getPath()) + " new=" + quoted(getNewPath());
}

} // namespace live
} // namespace qx
