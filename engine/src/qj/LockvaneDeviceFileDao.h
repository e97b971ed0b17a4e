#pragma once
// The vault: the backup-side DAO of the vault edition, a revision-less
// VersionnedDeviceFileDao (no revisions kept). With a cypher its stored
// bytes are digested as they are written, so that a verifying conveyor can
// check them (an enciphered store has no other digest to compare)
// whose store is, with a cypher, the catalogue and its numbered contents
// (CatalogDecorator installs the operator; LockvaneDaoFactory builds both).
//
// Ids: the UTF-8 path below the vault's root, ASCII letters upper-cased,
// with one "/" at the end (<root>/MyFiles/Report.txt is
// "/MYFILES/REPORT.TXT/", the root itself "/"). Only a path under the root
// by whole components (letter case counting) has an id: another path is
// std::invalid_argument "Path outside the vault" (its text is never cut as
// if it were one). The parent of "/A/B/" is "/A/", of "/A/" the root's "".
//
// - begin(): the walk covers every child of the root, whatever the sync
//   rule's targets.
// - updateBoFromItem: the base's loading; then a file whose MD5 is empty
//   (rows of older catalogues, rows whose content came without one) gets
//   the digest of its deciphered content, read through the operator's
//   driver, in the store's form (the operator's contentDigest: keyed in an
//   enciphered vault), and its row keeps it. Errors reach the caller that
//   loads the item.
// - makeRevisionPath(p): p when it lies under the root, else the root
//   joined with p (revisions, were any kept, stay at their file's path).
// Traces hold no name, id or path (the DAO's cypher makes the base redact
// them; this class writes none).
//
// Threads and locks: those of VersionnedDeviceFileDao; begin,
// updateBoFromItem and getIdFromFullPath take the DAO's recursive lock.

#include "diskfiledao/VersionnedDeviceFileDao.h"

namespace qx {
namespace qj {

class LockvaneDeviceFileDao : public qx::diskfiledao::VersionnedDeviceFileDao {
  public:
    LockvaneDeviceFileDao(const path& root, const path& revisionsRoot, const qx::dao::DaoId& id,
                          std::shared_ptr<const qx::options::SyncRule> rule, std::shared_ptr<qx::dao::ICypher> cypher,
                          unsigned long revisionsToKeep);
    ~LockvaneDeviceFileDao() override;

    qx::dao::DaoIterator begin() const override;
    using VersionnedDeviceFileDao::updateBoFromItem;
    void updateBoFromItem(qx::dao::IBusinessObject& target) const override;
    std::string getIdFromFullPath(const path& fullPath) const override;
    std::string computeParentId(const std::string& id) const override;
    path makeRevisionPath(const path& fullPath) const override;

  protected:
    // Its own rule of ids (upper-cased, marked): asked for every entry.
    bool joinsIdsInFolders() const override { return false; }

  private:
    void computeMd5(qx::filedao::File& file) const;
};

} // namespace qj
} // namespace qx
