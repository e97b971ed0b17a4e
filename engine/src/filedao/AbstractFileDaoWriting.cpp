#include "filedao/AbstractFileDao.h"

#include "dbg/Log.h"
#include "filedao/BadFolder.h"
#include "filedao/File.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "filedao/IFileOperator.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <stdexcept>
#include <typeinfo>

// The writing side of the file DAO base: the store changes first, the cache
// after it agreed.

namespace qx {
namespace filedao {

using namespace daotools;
using qx::platform::ErrorCodes;
using qx::tools::FileException;

void AbstractFileDao::refuseBelowBadFolder(const item& parent) const
{
    Lock lock(m_mutex);
    if (!parent)
        return;
    // Every copied file climbs its folders here: a plain folder, the usual
    // case, is told by its type alone, without a search of its bases.
    for (lazy_item walk = getLazyItem(parent->getId()); walk;
         walk = m_repository.getParentNode(walk->getId())) {
        if (typeid(*walk) == typeid(Folder))
            continue;
        if (const auto* bad = dynamic_cast<const BadFolder*>(walk.get()))
            throw reasonOf(*bad);
    }
}

AbstractFileDao::path AbstractFileDao::computeTargetPathForCreateItem(item source) const
{
    Lock lock(m_mutex);
    if (!source)
        return path();
    const AbstractFileDao& sourceDao = sourceDaoOf(source);
    const std::string parentId = sourceDao.getParentId(source->getId());
    path parentPath;
    bool underRoot = false;
    for (int attempt = 0;; ++attempt) {
        const item parent = getItem(parentId);
        if (const auto folder = std::dynamic_pointer_cast<Folder>(parent)) {
            parentPath = folder->getFullPath();
            break;
        }
        if (std::dynamic_pointer_cast<RootItem>(parent) && parent == item(getLazyItem(std::string()))) {
            underRoot = true;
            break;
        }
        if (parent || attempt > 0)
            throw std::logic_error("AbstractFileDao::computeTargetPathForCreateItem: the item cached under " +
                                   parentId + " is not a folder");
        const item externParent = sourceDao.getItem(parentId);
        if (!externParent)
            throw std::logic_error(
                "AbstractFileDao::computeTargetPathForCreateItem: the source DAO does not cache " + parentId);
        createFolderHierarchy(parentId, makeDaoPath(sourceDao.unMakeDaoPath(path(externParent->getUri()))));
        if (!getItem(parentId))
            return path();
    }
    if (const auto file = std::dynamic_pointer_cast<File>(source)) {
        const std::string name = sourceDao.unMakeDaoPath(file->getFullPath()).filename().string();
        return underRoot ? getRootPath() / name : parentPath / name;
    }
    if (const auto folder = std::dynamic_pointer_cast<Folder>(source)) {
        const path logical = sourceDao.unMakeDaoPath(trimmed(folder->getFullPath()));
        return underRoot ? makeDaoPath(logical) : parentPath / leafName(logical);
    }
    return path();
}

AbstractFileDao::item AbstractFileDao::createItem(item source, std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    Lock lock(m_mutex);
    // A file is no folder, bad or not: asked first, as most items are files.
    if (const auto file = std::dynamic_pointer_cast<File>(source))
        return createItem(file, conveyor);
    if (const auto* bad = dynamic_cast<const BadFolder*>(source.get()))
        throw reasonOf(*bad);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(source))
        return createItem(folder);
    return item();
}

std::shared_ptr<Folder> AbstractFileDao::createItem(std::shared_ptr<Folder> source)
{
    Lock lock(m_mutex);
    const path sourcePath = source->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(source);
    if (targetPath.empty())
        return std::shared_ptr<Folder>();
    if (trimmed(targetPath) == trimmed(sourcePath))
        throw std::logic_error(
            "AbstractFileDao::createItem: the copy of a folder would be the folder itself");
    const std::string parentId = sourceDaoOf(source).computeParentId(source->getId());
    lazy_item parent = getLazyItem(parentId);
    if (!parent) {
        createFolderHierarchy(parentId, trimmed(targetPath).parent_path());
        parent = getLazyItem(parentId);
        if (!parent)
            throw std::runtime_error("parent doesnt exists: " + parentId);
    }
    return createFolder(sourcePath, targetPath, parent);
}

std::shared_ptr<File> AbstractFileDao::createItem(std::shared_ptr<File> source,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    Lock lock(m_mutex);
    const path sourcePath = source->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(source);
    if (targetPath.empty())
        return std::shared_ptr<File>();
    const std::string parentId = sourceDaoOf(source).computeParentId(source->getId());
    lazy_item parent = getLazyItem(parentId);
    if (!parent) {
        createFolderHierarchy(parentId, targetPath.parent_path());
        parent = getLazyItem(parentId);
        if (!parent)
            throw std::logic_error("AbstractFileDao::createItem: no parent folder for " + source->getId());
    }
    return createFile(sourcePath, targetPath, parent, conveyor);
}

namespace {

const char* const kCaseClashReason =
    "The backup device does not tell names apart by letter case: another item of the folder has this name "
    "but for letter case";

// Whether what the store finds under `target` is an entry of another name
// but for letter case (a store that ignores case finds it so), not one of
// the very name.
bool otherCaseThere(const std::shared_ptr<IFileOperator>& op, const boost::filesystem::path& target)
{
    const std::string name = target.filename().string();
    bool other = false;
    try {
        for (const boost::filesystem::path& entry : op->listDirectory(target.parent_path())) {
            const std::string listed = entry.filename().string();
            if (listed == name)
                return false;
            other = other || upperAZ(listed) == upperAZ(name);
        }
    } catch (const std::exception&) {
    }
    return other;
}

} // namespace

std::shared_ptr<File> AbstractFileDao::createFile(const path& source, const path& target, item parent,
                                                  std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    QX_LOG_FUNCTION(log);
    refuseBelowBadFolder(parent);
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    // Never over a file that exists: it may be the only copy of its content.
    // An operator that names its copy only where nothing lies is not made to
    // look first (a status read per copied file).
    if (!op->createsOnlyNew() && op->find(target))
        throw FileException(otherCaseThere(op, target) ? kCaseClashReason : "Failed to create file: it already exists",
                            qx::tools::widen(target.string()), std::wstring(), ErrorCodes::kExists);
    const auto made = std::dynamic_pointer_cast<File>(makeBoFromFile(target, parent));
    if (!made)
        throw std::logic_error("AbstractFileDao::createFile: a folder is cached at " + target.string());
    try {
        op->createFile(conveyor, source, target);
    } catch (...) {
        bool existed = false;
        try {
            throw;
        } catch (const FileException& e) {
            existed = e.getErrorCode() == ErrorCodes::kExists;
        } catch (...) {
        }
        try {
            removeBo(made);
        } catch (...) {
        }
        if (existed && op->createsOnlyNew() && op->find(target) && otherCaseThere(op, target))
            throw FileException(kCaseClashReason, qx::tools::widen(target.string()), std::wstring(),
                                ErrorCodes::kExists);
        if (!existed) {
            try {
                op->removeFile(target);
            } catch (...) {
            }
        }
        throw;
    }
    return made;
}

std::shared_ptr<Folder> AbstractFileDao::createFolder(const path& source, const path& target, item parent)
{
    refuseBelowBadFolder(parent);
    const std::shared_ptr<IFileOperator> op = getFileOperator();
    if (op->find(target) && otherCaseThere(op, target)) {
        // The other folder is not this one: nothing may be written below it
        // in this one's name, so the id stays refused for the items below.
        if (const auto folder = std::dynamic_pointer_cast<Folder>(parent))
            makeRefusedItem(target, getIdFromFullPath(target), kCaseClashReason, ErrorCodes::kExists, folder);
        throw FileException(kCaseClashReason, qx::tools::widen(target.string()), std::wstring(), ErrorCodes::kExists);
    }
    const auto made = std::dynamic_pointer_cast<Folder>(makeBoFromFolder(target, parent));
    if (!made)
        throw std::logic_error("AbstractFileDao::createFolder: a file is cached at " + target.string());
    try {
        getFileOperator()->createFolder(source, target);
    } catch (...) {
        try {
            removeBo(made);
        } catch (...) {
        }
        throw;
    }
    return made;
}

void AbstractFileDao::updateItem(item from, item to, std::shared_ptr<qx::dao::Conveyor> conveyor) const
{
    Lock lock(m_mutex);
    refuseRefused(from);
    refuseRefused(to);
    if (const auto fromFile = std::dynamic_pointer_cast<File>(from)) {
        const auto toFile = std::dynamic_pointer_cast<File>(to);
        if (!toFile)
            throw std::invalid_argument("Same name but not same type <=> from is a file & to is a folder.");
        getFileOperator()->updateFile(fromFile, toFile, conveyor, fromFile->getFullPath(),
                                      toFile->getFullPath());
        toFile->forceDirty();
        updateBoFromItem(*toFile);
        toFile->cleanDirty();
        return;
    }
    if (std::dynamic_pointer_cast<Folder>(from)) {
        if (!std::dynamic_pointer_cast<Folder>(to))
            throw std::invalid_argument("Same name but not same type <=> from is a folder & to is a file.");
    }
}

AbstractFileDao::item AbstractFileDao::copyItem(item source, item destParentBo,
                                                std::shared_ptr<qx::dao::Conveyor> conveyor)
{
    const auto destination = std::dynamic_pointer_cast<Folder>(destParentBo);
    if (!destination)
        throw std::invalid_argument("AbstractFileDao::copyItem 'destParentBo' is not a folder");
    refuseRefused(source);
    const path target = destination->getFullPath() / leafName(fullPathOf(*source));
    if (const auto file = std::dynamic_pointer_cast<File>(source))
        return createFile(file->getFullPath(), target, destination, conveyor);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(source)) {
        // Copying a folder into itself would never end.
        const auto lazySource = std::dynamic_pointer_cast<LazyItem>(source);
        if (lazySource && &lazySource->getDao() == this &&
            destination->getId().compare(0, folder->getId().size(), folder->getId()) == 0)
            throw std::invalid_argument("AbstractFileDao::copyItem a folder cannot be copied into itself");
        const std::shared_ptr<Folder> copy = createFolder(folder->getFullPath(), target, destination);
        const std::list<item> children =
            lazySource ? lazySource->getDao().getChildren(folder->getId()) : std::list<item>();
        for (const item& child : children)
            copyItem(child, copy, conveyor);
        return copy;
    }
    return item();
}

AbstractFileDao::item AbstractFileDao::moveItem(item newParentFolder, item target)
{
    const auto parent = std::dynamic_pointer_cast<Folder>(newParentFolder);
    if (!parent)
        throw std::invalid_argument("AbstractFileDao::moveItem 'newParentFolder' is not a folder");
    const path targetPath = parent->getFullPath() / leafName(fullPathOf(*target));
    if (const auto file = std::dynamic_pointer_cast<File>(target))
        return moveItem(parent, file, targetPath);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(target))
        return moveItem(parent, folder, targetPath);
    return item();
}

AbstractFileDao::item AbstractFileDao::moveItem(item newParent, item target, item externItem)
{
    const auto parent = std::dynamic_pointer_cast<Folder>(newParent);
    if (!parent)
        return item();
    const auto file = std::dynamic_pointer_cast<File>(target);
    const auto externFile = std::dynamic_pointer_cast<File>(externItem);
    if (file && externFile)
        return moveItem(parent, file, externFile);
    const auto folder = std::dynamic_pointer_cast<Folder>(target);
    const auto externFolder = std::dynamic_pointer_cast<Folder>(externItem);
    if (folder && externFolder)
        return moveItem(parent, folder, externFolder);
    return item();
}

std::shared_ptr<File> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent,
                                                std::shared_ptr<File> target,
                                                std::shared_ptr<File> externItem)
{
    Lock lock(m_mutex);
    refuseRefused(target);
    refuseRefused(externItem);
    const path externSourcePath = externItem->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(externItem);
    if (targetPath.empty() || targetPath == externSourcePath)
        throw std::logic_error("AbstractFileDao::moveItem: no place in this DAO for " + externItem->getId());
    return moveItem(newParent, target, targetPath);
}

std::shared_ptr<Folder> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent,
                                                  std::shared_ptr<Folder> target,
                                                  std::shared_ptr<Folder> externItem)
{
    Lock lock(m_mutex);
    refuseRefused(target);
    refuseRefused(externItem);
    const path externSourcePath = externItem->getFullPath();
    const path targetPath = computeTargetPathForCreateItem(externItem);
    if (targetPath.empty() || trimmed(targetPath) == trimmed(externSourcePath))
        throw std::logic_error("AbstractFileDao::moveItem: no place in this DAO for " + externItem->getId());
    return moveItem(newParent, target, targetPath);
}

std::shared_ptr<File> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent,
                                                std::shared_ptr<File> target, const path& targetPath)
{
    refuseBelowBadFolder(newParent);
    if (!getFileOperator()->moveFile(target->getFullPath(), targetPath))
        return std::shared_ptr<File>();
    Lock lock(m_mutex);
    removeBo(target);
    const auto moved = std::dynamic_pointer_cast<File>(makeBoFromFile(targetPath, newParent));
    if (moved)
        updateFullHierarchyBoFromItem(moved);
    return moved;
}

std::shared_ptr<Folder> AbstractFileDao::moveItem(std::shared_ptr<Folder> newParent,
                                                  std::shared_ptr<Folder> target, const path& targetPath)
{
    refuseRefused(target);
    refuseBelowBadFolder(newParent);
    if (!getFileOperator()->moveFolder(target->getFullPath(), targetPath))
        return std::shared_ptr<Folder>();
    Lock lock(m_mutex);
    removeBo(target);
    const auto moved = std::dynamic_pointer_cast<Folder>(makeBoFromFolder(targetPath, newParent));
    if (moved)
        updateFullHierarchyBoFromItem(moved);
    return moved;
}

void AbstractFileDao::moveBoFromItem(item target, const std::wstring& newPlace)
{
    Lock lock(m_mutex);
    const path newPath = pathOfUri(newPlace);
    item moved = getItem(getIdFromFullPath(newPath));
    if (!moved) {
        const lazy_item parent = getLazyItem(getIdFromFullPath(trimmed(newPath).parent_path()));
        if (!parent)
            throw std::logic_error("AbstractFileDao::moveBoFromItem: the new parent folder is not cached");
        if (std::dynamic_pointer_cast<File>(target))
            moved = makeBoFromFile(newPath, parent);
        else if (std::dynamic_pointer_cast<Folder>(target))
            moved = makeBoFromFolder(newPath, parent);
        else
            throw std::logic_error("AbstractFileDao::moveBoFromItem: neither a file nor a folder");
        removeBo(target);
    }
    updateFullHierarchyBoFromItem(moved);
}

AbstractFileDao::item AbstractFileDao::renameItem(item target, const std::wstring& newName)
{
    const auto parent = std::dynamic_pointer_cast<Folder>(getParent(target->getId()));
    if (!parent)
        throw std::invalid_argument(
            "AbstractFileDao::renameItem 'parentFolder' is not a folder or doesn't exist");
    // A name, not a path: it must not lead out of the folder.
    if (newName.empty() || newName == L"." || newName == L".." || newName.find(L'/') != std::wstring::npos)
        throw std::invalid_argument("AbstractFileDao::renameItem the new name is not a file name");
    const path targetPath = trimmed(fullPathOf(*target)).parent_path() / qx::tools::narrowPath(newName);
    if (const auto file = std::dynamic_pointer_cast<File>(target))
        return moveItem(parent, file, targetPath);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(target))
        return moveItem(parent, folder, targetPath);
    return item();
}

void AbstractFileDao::deleteItem(item target)
{
    Lock lock(m_mutex);
    if (const auto* bad = dynamic_cast<const BadFolder*>(target.get()))
        throw reasonOf(*bad);
    if (const auto folder = std::dynamic_pointer_cast<Folder>(target))
        deleteItem(folder);
    else if (const auto file = std::dynamic_pointer_cast<File>(target))
        deleteItem(file);
}

void AbstractFileDao::deleteItem(std::shared_ptr<Folder> folder)
{
    Lock lock(m_mutex);
    refuseRefused(folder);
    if (getFileOperator()->removeFolder(folder->getFullPath()))
        removeBo(folder);
}

void AbstractFileDao::deleteItem(std::shared_ptr<File> file)
{
    Lock lock(m_mutex);
    if (getFileOperator()->removeFile(file->getFullPath()))
        removeBo(file);
}

void AbstractFileDao::removeBo(item target)
{
    Lock lock(m_mutex);
    for (const item& child : getChildren(target->getId()))
        removeBo(child);
    m_repository.removeNode(target->getId());
}

} // namespace filedao
} // namespace qx
