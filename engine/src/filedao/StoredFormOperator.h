#pragma once
// An enciphered store seen as it lies on its medium, for a copy that must
// never hold it in the clear (the online copy of an enciphered vault): the
// catalogue's tree, with
// - every name below the store's root replaced by the lower-case
//   hexadecimal of its stored (enciphered) form, which is deterministic, so
//   a name keeps its stored name from one run to the next; the root's own
//   path stays as it is;
// - every file's content, size and MD5 those of its stored bytes (header
//   and chunks, as the enciphering driver wrote them), so an unchanged file
//   keeps its MD5 and a changed one gets another; times are the catalogue
//   row's.
// Paths given to it are of this form; a name that is not the stored form of
// a name under the catalogue's key is std::invalid_argument "Not a stored
// name" (find answers false for it).
//
// getDriver() streams the stored bytes of a file given by its path in this
// form (no direct copy, no other content operation; getRealUri is the path
// itself). Read only: every change is std::logic_error "The stored form of
// a store is read only".
//
// The MD5 is computed from the stored bytes each time the attributes of a
// file are asked (once per item and walk: the DAO keeps its items).
// Threads: those of the catalogue operator it reads (the owning DAO's lock).

#include "filedao/IFileOperator.h"

namespace qx {
namespace diskfiledao {
class SQLFileDriver;
}

namespace filedao {

class CatalogFileOperator;
class EncyptionDecorator;

class StoredFormOperator : public IFileOperator {
  public:
    // The catalogue operator of an enciphered store: its catalogue driver
    // must be the catalogue (SQLFileDriver) and its physical driver the
    // enciphering driver (std::invalid_argument otherwise).
    explicit StoredFormOperator(std::shared_ptr<CatalogFileOperator> catalogue);
    ~StoredFormOperator() override;

    std::shared_ptr<qx::drivers::IDriver> getDriver() const override;
    qx::drivers::FileAttributes getFileAttributes(const path& file) const override;
    qx::drivers::FileAttributes setFileAttributes(const path& file,
                                                  const qx::drivers::FileAttributes& attributes) override;
    void createFile(std::shared_ptr<qx::dao::Conveyor> conveyor, const path& source,
                    const path& destination) override;
    void createFolder(const path& source, const path& destination) override;
    bool removeFile(const path& file) override;
    bool removeFolder(const path& folder) override;
    void updateFile(std::shared_ptr<File> from, std::shared_ptr<File> to, std::shared_ptr<qx::dao::Conveyor> conveyor,
                    const path& source, const path& destination) override;
    bool moveFile(const path& from, const path& to) override;
    bool moveFolder(const path& from, const path& to) override;
    void copyFile(const path& from, const path& to) override;
    std::list<path> listDirectory(const path& folder) const override;
    bool isEmpty(const path& file) const override;
    bool isDirectory(const path& file) const override;
    bool find(const path& file) const override;
    path getRealUri(const path& file) const override;
    bool isPathTargetable(const path& file) const override;
    bool isPathEquivalent(const path& first, const path& second) const override;
    std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const override;

    // Between this form and the catalogue's (clear) paths; a path outside
    // the root is the same in both.
    path toCatalogPath(const path& stored) const;
    path toStoredPath(const path& catalogPath) const;
    // Where the stored bytes of the file at this path lie.
    path contentPath(const path& stored) const;
    const std::shared_ptr<EncyptionDecorator>& getEncipheringDriver() const;

  private:
    struct Store; // shared with the driver, which may outlive the operator

    std::shared_ptr<const Store> m_store;
    std::shared_ptr<qx::drivers::IFileDriver> m_driver;
};

} // namespace filedao
} // namespace qx
