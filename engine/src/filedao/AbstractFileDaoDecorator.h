#pragma once
// The base of file DAO decorators: an IFileDao that holds another one and
// hands every operation to it with the same arguments, answering what it
// answers (its identifier, its iterators, its items). A decorator overrides
// only what it changes.
//
// Items keep the DAO that made them: items handed out through a decorator
// belong to the decorated DAO unless the decorator makes its own.
//
// Requires a decorated DAO (an empty pointer is refused with
// std::invalid_argument). Threads and locks are the decorated DAO's: the
// decorator adds neither.

#include "filedao/IFileDao.h"

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace filedao {

class AbstractFileDaoDecorator : public IFileDao {
public:
    explicit AbstractFileDaoDecorator(std::shared_ptr<IFileDao> decorated);
    ~AbstractFileDaoDecorator() override;

    // IDao
    std::shared_ptr<const qx::options::SyncRule> getSyncRule() const override;
    qx::dao::DaoIterator begin() const override;
    qx::dao::DaoIterator end() const override;
    std::string getFullId(const std::string& id) const override;
    void save(const std::string& id, TiXmlElement& element) const override;
    const qx::dao::DaoId& getRootId() const override;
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
    void loadChildren(const std::string& id) const override;
    std::shared_ptr<qx::dao::IOperator> getOperator() const override;
    path getRealUri(item target) const override;
    void interrupt() override;
    bool isInterrupted() const override;
    void stop() override;
    void clearStop() override;
    void forgetFile(const std::string& id) override;
    std::shared_ptr<void> holdReads() const override;

    // IFileDao
    void setNonTargetablePaths(const std::list<path>& paths) override;
    const path& getRootPath() const override;
    void setFileOperator(std::shared_ptr<IFileOperator> fileOperator) override;
    std::string getIdFromUri(const std::wstring& uri) const override;
    std::string getIdFromFullPath(const path& fullPath) const override;
    item makeBoFromFile(const path& fullPath, item parent) const override;
    item makeBoFromFolder(const path& fullPath, item parent) const override;
    void moveBoFromItem(item target, const std::wstring& newPlace) override;
    path computeTargetPathForCreateItem(item source) const override;

    // The decorated DAO.
    virtual std::shared_ptr<IFileDao> getFileDao() const;

private:
    std::shared_ptr<IFileDao> m_decorated;
};

} // namespace filedao
} // namespace qx
