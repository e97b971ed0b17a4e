#pragma once
// The local computer as shown for choosing sources (identifier "LHOSTPFS",
// "OLHOSTPFS" for the choice of online sources). Its root lists first the
// user's folders (qx::tools::FileSystemTools::getLogicalFolders: the home
// folder, Desktop, Documents, Pictures, Music, Movies) as mount points whose
// ids are the folders' keys ("  myhome", " Desktop", ...) and whose names
// are their display names, then the mounted drives
// (FileSystemTools::getDriveNodes) as folders named after the drives.
// Everything below is read from the disk with DiskFileDao's rules; the walk
// visits everything (no sync rule: the DAO has none). Errors of the user
// folder and drive services reach the caller of the root's listing.
//
// Threads and locks: those of AbstractFileDao; begin takes the DAO's lock.

#include "diskfiledao/DiskFileDao.h"

namespace qx {
namespace diskfiledao {

class LocalHostFileDao : public DiskFileDao {
  public:
    explicit LocalHostFileDao(const qx::dao::DaoId& id);
    ~LocalHostFileDao() override;

    // A walk from the root's children (the mount points stand for their
    // targets); end() when the root has none.
    qx::dao::DaoIterator begin() const override;
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override;
    using DiskFileDao::readChildren;
    std::list<std::string> readChildren(std::shared_ptr<RootItem> root) const override;
};

} // namespace diskfiledao
} // namespace qx
