#pragma once
// The computer being backed up (identifier "HPFS" in a backup): its items
// are the computer's files under their absolute paths, and both its
// listings and its walks show only what the sync rule's targets include.
// With md5 set its driver computes each file's MD5 when it reads attributes
// (the online backup needs them). No cypher, no root path.
//
// Everything else is DiskFileDao's and AbstractFileDao's (the root's
// children are the folders of the rule's top targets). Threads and locks:
// those of AbstractFileDao.

#include "diskfiledao/DiskFileDao.h"

namespace qx {
namespace diskfiledao {

class HostFileDao : public DiskFileDao {
  public:
    HostFileDao(const qx::dao::DaoId& id, std::shared_ptr<const qx::options::SyncRule> rule, bool md5,
                bool digest);
    ~HostFileDao() override;

    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override;
    // This class itself, not a subclass.
    bool readsFoldersAsListed() const override;

  protected:
    // The base's rule: names of a folder map alike unless volumes are renamed.
    bool joinsIdsInFolders() const override;
};

} // namespace diskfiledao
} // namespace qx
