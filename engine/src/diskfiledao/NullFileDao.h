#pragma once
// A file DAO that holds no item and changes nothing: it stands in for a side
// of a run that has no store of its own (the device DAO "DPFS" of a backup's
// DAO set, the sides the vault and online backups do not use).
//
// It is built as a DiskFileDao (disk driver, operator, root item) with the
// given root path, identifier and rule, and never uses them:
// - getSyncRule answers an empty pointer; begin() is end(); newIterator
//   ignores its list and answers an iterator at its end;
// - getItem (the empty id included), retrieveItem, getParent, the moves,
//   renameItem, copyItem and createItem answer an empty pointer, getParentId
//   the empty text, getChildren and readChildren an empty list;
// - save writes nothing; deleteItem, updateBoFromItem, updateItem,
//   setNonTargetablePaths, createFolder(path) and createEmptyFile(path) do
//   nothing; isPathTargetable, the removals and the path moves answer false;
//   getFileSize and getFileLastWriteTime 0; getLogicalDrives an empty list.
// The typed writing forms of the base (createItem of a File or Folder,
// createFile, createFolder, the typed moves and deletes) do nothing either,
// so no call reaches the disk through it.
// newOutputStream(item) gives a stream that discards its bytes for a File,
// an empty pointer for anything else.
//
// No state of its own; the DAO's lock is not needed by any of these.

#include "diskfiledao/DiskFileDao.h"
#include "tools/FileSystemTools.h"

#include <cstdint>
#include <ctime>

namespace qx {
namespace dao {
class IOutputStream;
}

namespace diskfiledao {

class NullFileDao : public DiskFileDao {
  public:
    NullFileDao(const path& rootPath, const qx::dao::DaoId& id,
                std::shared_ptr<const qx::options::SyncRule> rule);
    ~NullFileDao() override;

    // --- IDao / IFileDao
    std::shared_ptr<const qx::options::SyncRule> getSyncRule() const override;
    qx::dao::DaoIterator begin() const override;
    void save(const std::string& id, TiXmlElement& element) const override;
    item createItem(item source, std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    item renameItem(item target, const std::wstring& newName) override;
    void deleteItem(item target) override;
    item getItem(const std::string& id) const override;
    void updateBoFromItem(qx::dao::IBusinessObject& target) const override;
    void updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const override;
    item retrieveItem(item other) override;
    std::list<std::string> readChildren(const std::string& id) const override;
    item moveItem(item newParent, item target, item externItem) override;
    item copyItem(item source, item destParentBo, std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    item moveItem(item newParentFolder, item target) override;
    item getParent(const std::string& id) const override;
    std::string getParentId(const std::string& id) const override;
    std::list<item> getChildren(const std::string& id) const override;
    void loadChildren(const std::string&) const override {}
    void setNonTargetablePaths(const std::list<path>& paths) override;

    // --- AbstractFileDao
    bool isPathTargetable(const path& fullPath) const override;
    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override;
    std::shared_ptr<qx::filedao::Folder> createItem(std::shared_ptr<qx::filedao::Folder> source) override;
    std::shared_ptr<qx::filedao::File> createItem(std::shared_ptr<qx::filedao::File> source,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    std::shared_ptr<qx::filedao::File> createFile(const path& source, const path& target, item parent,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    std::shared_ptr<qx::filedao::Folder> createFolder(const path& source, const path& target,
                                                      item parent) override;
    void deleteItem(std::shared_ptr<qx::filedao::Folder> folder) override;
    void deleteItem(std::shared_ptr<qx::filedao::File> file) override;
    std::shared_ptr<qx::filedao::File> moveItem(std::shared_ptr<qx::filedao::Folder> newParent,
                                                std::shared_ptr<qx::filedao::File> target,
                                                std::shared_ptr<qx::filedao::File> externItem) override;
    std::shared_ptr<qx::filedao::Folder> moveItem(std::shared_ptr<qx::filedao::Folder> newParent,
                                                  std::shared_ptr<qx::filedao::Folder> target,
                                                  std::shared_ptr<qx::filedao::Folder> externItem) override;
    std::shared_ptr<qx::filedao::File> moveItem(std::shared_ptr<qx::filedao::Folder> newParent,
                                                std::shared_ptr<qx::filedao::File> target,
                                                const path& targetPath) override;
    std::shared_ptr<qx::filedao::Folder> moveItem(std::shared_ptr<qx::filedao::Folder> newParent,
                                                  std::shared_ptr<qx::filedao::Folder> target,
                                                  const path& targetPath) override;

    // --- Own operations.
    virtual void createFolder(const path& folder);
    virtual void createEmptyFile(const path& file);
    virtual bool removeFolder(const path& folder);
    virtual bool removeFile(const path& file);
    virtual bool moveFile(const path& from, const path& to);
    virtual bool moveFolder(const path& from, const path& to);
    virtual std::uint64_t getFileSize(const path& file) const;
    virtual std::time_t getFileLastWriteTime(const path& file) const;
    virtual std::list<qx::tools::FileSystemTools::LogicalDrive> getLogicalDrives() const;

    std::shared_ptr<qx::dao::IOutputStream> newOutputStream(item target) const;
};

} // namespace diskfiledao
} // namespace qx
