#pragma once
// The walk of the revision-keeping backup DAO: the mirror's folders and
// files in location order, never a revision nor anything of a folder named
// "*.~qxBackupRevisions". As AbstractFileDaoIterator (without the target
// filter), except for which children of the folder it stands on are
// queued: a VirtualFile (a copy in the mirror), and a Folder whose path does
// not end, ignoring case, with ".~qxBackupRevisions"; a plain File, a
// FileRevision or a mount point is not. Interruption is not tested: every
// child of each folder reached is queued.
//
// Requires: the DAO outlives the iterator. Used by one thread.

#include "filedao/AbstractFileDaoIterator.h"

namespace qx {
namespace filedao {
class AbstractFileDao;
}

namespace diskfiledao {
namespace detail {

class VersionnedDeviceFileDaoIterator : public qx::filedao::AbstractFileDaoIterator {
  public:
    VersionnedDeviceFileDaoIterator(const qx::filedao::AbstractFileDao& dao, std::list<lazy_item> roots);
    ~VersionnedDeviceFileDaoIterator() override;

    qx::dao::IDaoIterator& operator++() override;
    bool wouldVisitFile(const boost::filesystem::path& file) const override;

  protected:
    void stepOver(const std::list<qx::filedao::IFileDao::item>& children) override;
};

} // namespace detail
} // namespace diskfiledao
} // namespace qx
