#pragma once
// The file DAO of the online storage: one backup resource of the storage
// service seen by the backup engine as an item tree, like a backup device.
// Its file operator drives a BrivekFileDriver made for the resource; the
// DAO adds only what differs from a disk: how ids are made, where a walk
// starts, and how the root's children are found.
//
// Paths. The DAO's paths are the computer's: a computer path p lies at
// <root path>/p (with the empty root path the online action factory gives
// it, /Users/ann stays /Users/ann); the driver takes them as paths of the
// resource.
//
// Ids are the base's: the path below the root path with a leading "/",
// normalised lexically (never above "/"), in UTF-8, the letters a to z
// upper-cased, ending in "/"; so the computer's /Users/ann/a.txt is
// /USERS/ANN/A.TXT/ here too. The root item's id is the empty text, which
// is also the parent id of every top-level item (a parent id "/" reads as
// the root's). A path that is not valid UTF-8 has no id (FileException,
// code 5).
//
// The root's children, read once per cache life: what the service holds at
// the resource's top (a listing that fails ends the listing quietly,
// keeping what it had), then, for every included target of the rule, its
// folder (a file target's parent) created on the service from the top down
// unless the DAO already has it; the created top-level folders join the
// children once each. A failure to create them leaves the reading with the
// service's error. Top-level entries whose names differ only in letter case
// share an id and follow the base's rule: the cached one, else the
// smallest name, is kept, the others are refused items.
//
// A walk (begin) starts at the items of the rule's included targets that
// exist, else at every child of the root.
//
// Threads and locks: those of AbstractFileDao (one recursive lock per DAO;
// stop() takes none and ends the driver's running transfer) and of the
// driver (whose lock is never held while a file's body transfers).

#include "filedao/AbstractFileDao.h"

#include <memory>
#include <string>

namespace qx {
namespace orbeli {

class BrivekFileDriver;

class BrivekFileDao : public filedao::AbstractFileDao {
  public:
    // Makes the driver for the resource of the account's storage id with
    // the installation's partner key, addresses and user agent (its errors
    // leave the constructor) and the dirty root item.
    // namesKeepCase: ids follow the computer's rule (letter case kept but on
    // FAT), as those of a computer-side DAO whose run it serves; else a to z
    // are upper-cased, as the vault's own ids are.
    BrivekFileDao(const path& rootPath, const std::wstring& daoId,
                  std::shared_ptr<const qx::options::SyncRule> rule, const std::string& resourceName,
                  const std::string& storageId, bool namesKeepCase = false);
    bool namesKeepCase() const { return namesKeepCase_; }
    ~BrivekFileDao() override;

    qx::dao::DaoIterator begin() const override;
    std::string getIdFromFullPath(const path& fullPath) const override;
    // A directory of the computer at the path must be listable (its
    // filesystem error otherwise); then whether the online tree holds it.
    bool isPathTargetable(const path& fullPath) const override;
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override;
    using AbstractFileDao::readChildren;
    std::list<std::string> readChildren(std::shared_ptr<RootItem> root) const override;
    path makeDaoPath(const path& hostPath) const override;
    // The path below the root path with a leading "/"; the empty path when
    // the root path is not in it.
    path unMakeDaoPath(const path& daoPath) const override;
    std::string computeParentId(const std::string& id) const override;

    std::shared_ptr<BrivekFileDriver> getDriver() const;

  private:
    std::shared_ptr<BrivekFileDriver> driver_;
    const bool namesKeepCase_;
};

} // namespace orbeli
} // namespace qx
