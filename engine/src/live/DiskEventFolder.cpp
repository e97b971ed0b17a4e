/*
 * Builds folder reports and folds a newer report of the same folder into the pending one.
 */
#include "live/DiskEventFolder.h"

namespace qx {
namespace live {

DiskEventFolder::DiskEventFolder(const path& p, bool recursive) : IDiskEvent(kCountdown, p), m_recursive(recursive) {}

bool DiskEventFolder::isSame(const std::shared_ptr<IDiskEvent>& other) const
{
    const DiskEventFolder* folder = dynamic_cast<const DiskEventFolder*>(other.get());
    // The flag counts here: a recursive and a plain report of one folder are not the same, though
    // they do merge.
    return folder && samePath(folder->getPath(), getPath()) && folder->isRecursive() == isRecursive();
}

std::shared_ptr<IDiskEvent> DiskEventFolder::merge(const std::shared_ptr<IDiskEvent>& newer) const
{
    // The cast gives null for an empty pointer or another kind, and the answer is then empty. A
    // merge builds a new event, so the wait starts again at 20 ticks.
    const DiskEventFolder* folder = dynamic_cast<const DiskEventFolder*>(newer.get());
    if (folder && samePath(folder->getPath(), getPath()))
        return std::make_shared<DiskEventFolder>(getPath(), isRecursive() || folder->isRecursive());
    return std::shared_ptr<IDiskEvent>();
}

std::string DiskEventFolder::toString() const
{
    return "DiskEventFolder: " + getPath().native() + (isRecursive() ? " (recursive)" : "");
}

bool DiskEventFolder::isRecursive() const
{
    return m_recursive;
}

} // namespace live
} // namespace qx
