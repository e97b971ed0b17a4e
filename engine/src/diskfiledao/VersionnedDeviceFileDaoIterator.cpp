/*
 * Walks the mirror one item at a time, keeping ids of items still to visit in a pending queue.
 * Each step asks the DAO for the children of the current item, and stepOver puts the wanted ones
 * in the queue in its place. Revisions folders are filtered out here, so the walk never descends
 * into them.
 */
#include "diskfiledao/VersionnedDeviceFileDaoIterator.h"

#include "diskfiledao/RevisionNames.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "filedao/VirtualFile.h"

namespace qx {
namespace diskfiledao {
namespace detail {

VersionnedDeviceFileDaoIterator::VersionnedDeviceFileDaoIterator(const qx::filedao::AbstractFileDao& dao,
                                                                 std::list<lazy_item> roots)
    : AbstractFileDaoIterator(dao, std::move(roots), false)
{
}

VersionnedDeviceFileDaoIterator::~VersionnedDeviceFileDaoIterator() = default;

qx::dao::IDaoIterator& VersionnedDeviceFileDaoIterator::operator++()
{
    if (!current())
        return *this;
    // May throw: the iterator then still stands on this folder.
    stepOver(getDao().getChildren(current()->getId()));
    return *this;
}

bool VersionnedDeviceFileDaoIterator::wouldVisitFile(const boost::filesystem::path& file) const
{
    // Its files are all copies (VirtualFile).
    return current() && RevisionNames::nameEndsWithIgnoringCase(file, RevisionNames::currentPostfix());
}

void VersionnedDeviceFileDaoIterator::stepOver(const std::list<qx::filedao::IFileDao::item>& children)
{
    if (children.empty()) {
        popback();
        return;
    }
    dropFirstPending();
    for (const qx::filedao::IFileDao::item& child : children) {
        // Null entries are skipped, and so is an id already waiting, which would otherwise be
        // visited twice.
        if (!child || isPending(child->getId()))
            continue;
        // Stays false for an item that is neither a VirtualFile nor a Folder, so such a child is
        // not queued.
        bool wanted = false;
        if (const auto* file = dynamic_cast<const qx::filedao::VirtualFile*>(child.get()))
            wanted = RevisionNames::nameEndsWithIgnoringCase(file->getFullPath(), RevisionNames::currentPostfix());
        else if (const auto* folder = dynamic_cast<const qx::filedao::Folder*>(child.get()))
            wanted = !RevisionNames::pathEndsWithIgnoringCase(folder->getFullPath(), RevisionNames::kFolderPostfix);
        if (wanted)
            queue(child->getId());
    }
    // Runs even when no child was wanted; the walk then goes on with what was already pending.
    takeFirstPending();
}

} // namespace detail
} // namespace diskfiledao
} // namespace qx
