#pragma once
// The base of the DAOs whose items are files and folders of a local file
// system (the computer, the backup device, the empty DAO). It builds the
// storage stack of a file DAO and its root item, and maps paths one to one.
//
// Storage stack, built at construction: a DiskFileDriver (computing MD5s
// when the md5 flag is set); for the backup device a LinkFreeDriver over it
// (see Storage); when a cypher is given an EncyptionDecorator over that
// (with the digest flag as its digest-stored-bytes flag; without a cypher
// the digest flag has no effect); a FileOperator over the top, which
// registers the driver with the transaction manager. The root item is a
// Root named after the DAO identifier, with the empty id.
//
// Promises, beyond AbstractFileDao's (whose rules all hold here):
// - makeDaoPath / unMakeDaoPath answer the path unchanged.
// - newIterator walks only what the sync rule's targets include.
// - isPathTargetable: a folder that cannot be listed fails with the file
//   system's error; then the operator's answer.
// - Leftovers: a file whose name has the exact temporary shape of an
//   interrupted update (PartialFileName::isLeftover) is never an item of a
//   listing. The DAO remembers the leftovers its listings met, and removes
//   those of a file (PartialFileName::destinationOf equal to stemOf the
//   file) when it next writes that file (createFile, updateItem); a name of
//   any other shape, ".qxpart" at its end or not, is the user's and is
//   listed and never removed. A leftover that cannot be removed is traced
//   and stays until a later listing meets it again.
// - Names in traces: a DAO with a cypher keeps its names, ids and paths out
//   of its own trace lines (tracesNames() false): those are what the
//   catalogue of an enciphered profile enciphers.
//
// Threads and locks: those of AbstractFileDao. isCyphered, getCypher and
// tracesNames take no lock; the leftover bookkeeping runs under the DAO's
// lock.

#include "filedao/AbstractFileDao.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace qx {
namespace dao {
class ICypher;
}

namespace diskfiledao {

class DeviceFolders;

class DiskFileDao : public qx::filedao::AbstractFileDao {
  public:
    DiskFileDao(const path& rootPath, const qx::dao::DaoId& id,
                std::shared_ptr<const qx::options::SyncRule> rule, bool useTarget, bool md5, bool digest,
                std::shared_ptr<qx::dao::ICypher> cypher);
    ~DiskFileDao() override;

    // --- AbstractFileDao
    bool isPathTargetable(const path& fullPath) const override;
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override;
    path makeDaoPath(const path& hostPath) const override;
    path unMakeDaoPath(const path& daoPath) const override;
    // The base's test, and never a leftover of an interrupted update.
    bool isTargetableFile(const path& fullPath) const override;

    using AbstractFileDao::createFile;
    using AbstractFileDao::updateItem;
    // The leftovers of the target go first; then the base's.
    std::shared_ptr<qx::filedao::File> createFile(const path& source, const path& target, item parent,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    void updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const override;

    // --- Own operations.
    virtual bool isCyphered() const;
    virtual std::shared_ptr<qx::dao::ICypher> getCypher() const;

    // Whether the DAO's own trace lines may hold names (no cypher).
    bool tracesNames() const { return !m_cypher; }

  protected:
    // How a subclass wants its stack built.
    struct Storage {
        // Whether listings show links to regular files (the computer's
        // DAOs do; the device's never do).
        bool listLinks = true;
        // When not empty, a LinkFreeDriver with these roots sits on the disk
        // driver.
        std::list<path> linkFreeRoots;
        // The disk driver's targetable rule; empty: the product's
        // (DiskFileDriver::defaultTargetableRule).
        std::function<bool(const path&)> targetable;
        // When set, the disk driver makes its folders through these (the
        // backup device's, DeviceFolders).
        std::shared_ptr<DeviceFolders> folders;
    };

    DiskFileDao(const path& rootPath, const qx::dao::DaoId& id,
                std::shared_ptr<const qx::options::SyncRule> rule, bool useTarget, bool md5, bool digest,
                std::shared_ptr<qx::dao::ICypher> cypher, const Storage& storage);

    // Remembers a leftover met by a listing (under the lock).
    void noteLeftover(const path& leftover) const;
    // Removes the remembered leftovers of one destination, or every one
    // remembered in a folder. Failures are traced, never thrown.
    void removeLeftoversOf(const path& destination) const;
    void removeLeftoversIn(const path& folder) const;

  private:
    void removeLeftovers(const std::vector<path>& leftovers) const;

    const std::shared_ptr<qx::dao::ICypher> m_cypher;
    // Destination (PartialFileName::destinationOf) -> leftovers met.
    mutable std::map<path, std::vector<path>> m_leftovers;
};

} // namespace diskfiledao
} // namespace qx
