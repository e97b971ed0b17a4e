#pragma once
// A small file DAO over an in-memory store, for tests of items and of the
// item cache. It counts how often it loads an item and reads a folder, and
// refuses every writing operation.
//
// The store: folders map to the entries listed in them (in listing order),
// files to their attributes. Ids are given as they are.

#include "dao/BORepository.h"
#include "filedao/IFileDao.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {
namespace test {

class StubFileDao : public qx::filedao::IFileDao {
public:
    struct Attributes {
        unsigned long long size = 0;
        std::string modifiedUtc;
        std::string modifiedLocal;
        std::string md5;
    };

    explicit StubFileDao(const std::wstring& daoId = L"TEST");

    // The store.
    void addFolderEntry(const std::string& folderId, const std::string& childId, bool isFolder);
    void setAttributes(const std::string& fileId, const Attributes& attributes);
    // readChildren of this folder throws std::runtime_error until cleared.
    void failReading(const std::string& folderId, bool fail);
    // readChildren of this folder also answers an id that it does not add.
    void answerUnknownChild(const std::string& folderId, const std::string& childId);
    // The entry leaves the folder's listing (the cache keeps what it has).
    void removeFolderEntry(const std::string& folderId, const std::string& childId);
    // readChildren of this folder tells the cache that its listing was cut short.
    void readPartially(const std::string& folderId, bool partial);

    qx::dao::BORepository<qx::filedao::IFileDao>& repository() { return m_repository; }
    // Caches the root (id "") so folders can be read through the repository.
    void addRoot();

    int loads = 0;
    mutable int reads = 0;

    // IDao
    std::shared_ptr<const qx::options::SyncRule> getSyncRule() const override;
    qx::dao::DaoIterator begin() const override;
    qx::dao::DaoIterator end() const override;
    std::string getFullId(const std::string& id) const override;
    void save(const std::string& id, TiXmlElement& element) const override;
    const qx::dao::DaoId& getRootId() const override { return m_id; }
    item createItem(item source, std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    item renameItem(item target, const std::wstring& newName) override;
    void deleteItem(item target) override;
    item getItem(const std::string& id) const override;
    void updateBoFromItem(qx::dao::IBusinessObject& target) const override;
    void updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const override;
    item retrieveItem(item other) override;
    std::list<std::string> readChildren(const std::string& id) const override;
    item moveItem(item first, item second, item third) override;
    item copyItem(item source, item destParentBo, std::shared_ptr<qx::dao::Conveyor> conveyor) override;
    item moveItem(item newParentFolder, item target) override;
    item getParent(const std::string& id) const override;
    std::string getParentId(const std::string& id) const override;
    std::list<item> getChildren(const std::string& id) const override;
    std::shared_ptr<qx::dao::IOperator> getOperator() const override;
    path getRealUri(item target) const override;
    void interrupt() override {}
    bool isInterrupted() const override { return false; }
    void stop() override {}

    // IFileDao
    void setNonTargetablePaths(const std::list<path>& paths) override;
    const path& getRootPath() const override { return m_rootPath; }
    void setFileOperator(std::shared_ptr<qx::filedao::IFileOperator> fileOperator) override;
    std::string getIdFromUri(const std::wstring& uri) const override;
    std::string getIdFromFullPath(const path& fullPath) const override;
    item makeBoFromFile(const path& fullPath, item parent) const override;
    item makeBoFromFolder(const path& fullPath, item parent) const override;
    void moveBoFromItem(item target, const std::wstring& newPlace) override;
    path computeTargetPathForCreateItem(item source) const override;

private:
    struct Entry {
        std::string id;
        bool isFolder;
    };

    qx::dao::DaoId m_id;
    path m_rootPath;
    std::map<std::string, std::vector<Entry>> m_folders;
    std::map<std::string, Attributes> m_files;
    std::map<std::string, bool> m_failing;
    std::map<std::string, std::string> m_unknownChildren;
    std::map<std::string, bool> m_partial;
    mutable qx::dao::BORepository<qx::filedao::IFileDao> m_repository;
};

} // namespace test
} // namespace qx
