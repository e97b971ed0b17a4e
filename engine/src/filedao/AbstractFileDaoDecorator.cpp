/*
 * Passes DAO calls on to one wrapped DAO and hands its answers back unchanged; the constructor
 * settles that the wrapped DAO exists, and the methods rely on that without testing again. Nothing
 * is cached and no exception is caught here, so errors of the wrapped DAO reach the caller as
 * thrown. A subclass that overrides a method changes only calls made through the decorator: when
 * the wrapped DAO calls its own methods, they run undecorated.
 */
#include "filedao/AbstractFileDaoDecorator.h"

#include <stdexcept>

namespace qx {
namespace filedao {

AbstractFileDaoDecorator::AbstractFileDaoDecorator(std::shared_ptr<IFileDao> decorated)
    : m_decorated(std::move(decorated))
{
    // The member is tested, not the parameter, because the parameter has been moved from and is
    // empty by now. Throwing here means that no decorator exists without a DAO, which is why the
    // methods below dereference m_decorated unchecked.
    if (!m_decorated)
        throw std::invalid_argument("AbstractFileDaoDecorator needs a DAO to decorate");
}

AbstractFileDaoDecorator::~AbstractFileDaoDecorator() = default;

std::shared_ptr<const qx::options::SyncRule> AbstractFileDaoDecorator::getSyncRule() const
{
    return m_decorated->getSyncRule();
}

// The wrapped DAO builds the iterator and is given no reference to this object, so the walk does
// not pass through methods a subclass overrides. A subclass that filters or replaces items has to
// replace begin() and end() as well.
qx::dao::DaoIterator AbstractFileDaoDecorator::begin() const
{
    return m_decorated->begin();
}

qx::dao::DaoIterator AbstractFileDaoDecorator::end() const
{
    return m_decorated->end();
}

std::string AbstractFileDaoDecorator::getFullId(const std::string& id) const
{
    return m_decorated->getFullId(id);
}

void AbstractFileDaoDecorator::save(const std::string& id, TiXmlElement& element) const
{
    m_decorated->save(id, element);
}

// The reference comes straight from the wrapped DAO; no copy is kept here that could outlive it.
const qx::dao::DaoId& AbstractFileDaoDecorator::getRootId() const
{
    return m_decorated->getRootId();
}

AbstractFileDaoDecorator::item
AbstractFileDaoDecorator::createItem(item source, std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    return m_decorated->createItem(source, conveyor);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::renameItem(item target, const std::wstring& newName)
{
    return m_decorated->renameItem(target, newName);
}

void AbstractFileDaoDecorator::deleteItem(item target)
{
    m_decorated->deleteItem(target);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::getItem(const std::string& id) const
{
    return m_decorated->getItem(id);
}

void AbstractFileDaoDecorator::updateBoFromItem(qx::dao::IBusinessObject& target) const
{
    m_decorated->updateBoFromItem(target);
}

void AbstractFileDaoDecorator::updateItem(item from, item to,
                                          std::shared_ptr<qx::dao::Conveyor> conveyor) const
{
    m_decorated->updateItem(from, to, conveyor);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::retrieveItem(item other)
{
    return m_decorated->retrieveItem(other);
}

std::list<std::string> AbstractFileDaoDecorator::readChildren(const std::string& id) const
{
    return m_decorated->readChildren(id);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::moveItem(item first, item second, item third)
{
    return m_decorated->moveItem(first, second, third);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::copyItem(item source, item destParentBo,
                                                                  std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    return m_decorated->copyItem(source, destParentBo, conveyor);
}

// The new parent comes first and the moved item second, the reverse of copyItem. Both have the
// same type, so a swapped pair would still compile.
AbstractFileDaoDecorator::item AbstractFileDaoDecorator::moveItem(item newParentFolder, item target)
{
    return m_decorated->moveItem(newParentFolder, target);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::getParent(const std::string& id) const
{
    return m_decorated->getParent(id);
}

std::string AbstractFileDaoDecorator::getParentId(const std::string& id) const
{
    return m_decorated->getParentId(id);
}

std::list<AbstractFileDaoDecorator::item> AbstractFileDaoDecorator::getChildren(const std::string& id) const
{
    return m_decorated->getChildren(id);
}

void AbstractFileDaoDecorator::loadChildren(const std::string& id) const
{
    m_decorated->loadChildren(id);
}

std::shared_ptr<qx::dao::IOperator> AbstractFileDaoDecorator::getOperator() const
{
    return m_decorated->getOperator();
}

AbstractFileDaoDecorator::path AbstractFileDaoDecorator::getRealUri(item target) const
{
    return m_decorated->getRealUri(target);
}

// The decorator has no interrupted or stopped state of its own, so a call through one decorator
// reaches the DAO that other holders may share with it.
void AbstractFileDaoDecorator::interrupt()
{
    m_decorated->interrupt();
}

bool AbstractFileDaoDecorator::isInterrupted() const
{
    return m_decorated->isInterrupted();
}

void AbstractFileDaoDecorator::stop()
{
    m_decorated->stop();
}

void AbstractFileDaoDecorator::clearStop()
{
    m_decorated->clearStop();
}

void AbstractFileDaoDecorator::forgetFile(const std::string& id)
{
    m_decorated->forgetFile(id);
}

// The handle goes straight to the caller and no copy stays here, so the decorator does not prolong
// the hold.
std::shared_ptr<void> AbstractFileDaoDecorator::holdReads() const
{
    return m_decorated->holdReads();
}

void AbstractFileDaoDecorator::setNonTargetablePaths(const std::list<path>& paths)
{
    m_decorated->setNonTargetablePaths(paths);
}

const AbstractFileDaoDecorator::path& AbstractFileDaoDecorator::getRootPath() const
{
    return m_decorated->getRootPath();
}

// Reaches the wrapped DAO itself, so the change is not limited to calls made through this
// decorator.
void AbstractFileDaoDecorator::setFileOperator(std::shared_ptr<IFileOperator> fileOperator)
{
    m_decorated->setFileOperator(fileOperator);
}

std::string AbstractFileDaoDecorator::getIdFromUri(const std::wstring& uri) const
{
    return m_decorated->getIdFromUri(uri);
}

std::string AbstractFileDaoDecorator::getIdFromFullPath(const path& fullPath) const
{
    return m_decorated->getIdFromFullPath(fullPath);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::makeBoFromFile(const path& fullPath,
                                                                        item parent) const
{
    return m_decorated->makeBoFromFile(fullPath, parent);
}

AbstractFileDaoDecorator::item AbstractFileDaoDecorator::makeBoFromFolder(const path& fullPath,
                                                                          item parent) const
{
    return m_decorated->makeBoFromFolder(fullPath, parent);
}

void AbstractFileDaoDecorator::moveBoFromItem(item target, const std::wstring& newPlace)
{
    m_decorated->moveBoFromItem(target, newPlace);
}

AbstractFileDaoDecorator::path AbstractFileDaoDecorator::computeTargetPathForCreateItem(item source) const
{
    return m_decorated->computeTargetPathForCreateItem(source);
}

// Shares ownership: the DAO lives on while the caller keeps the pointer, even after the decorator
// is gone. The methods above use m_decorated and not this virtual method, so overriding it does
// not redirect them.
std::shared_ptr<IFileDao> AbstractFileDaoDecorator::getFileDao() const
{
    return m_decorated;
}

} // namespace filedao
} // namespace qx
