#pragma once
// A DAO of a store of files (the computer, the backup device, a catalogue,
// the online storage). Adds to IDao what file DAOs share: a root folder, the
// paths never to touch, the operator, and the mapping between paths, URIs
// and ids. See IDao for the threading and lifetime contract.

#include "dao/IDao.h"

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace filedao {

class IFileOperator;

class IFileDao : public qx::dao::IDao {
public:
    ~IFileDao() override = default;

    // Paths the DAO must never list or write.
    virtual void setNonTargetablePaths(const std::list<path>& paths) = 0;
    // The folder under which the DAO keeps its files.
    virtual const path& getRootPath() const = 0;
    // Replaces the operator (decorators install theirs this way).
    virtual void setFileOperator(std::shared_ptr<IFileOperator> fileOperator) = 0;
    virtual std::string getIdFromUri(const std::wstring& uri) const = 0;
    virtual std::string getIdFromFullPath(const path& fullPath) const = 0;
    // New items for paths of the store (not yet in the cache).
    virtual item makeBoFromFile(const path& fullPath, item parent) const = 0;
    virtual item makeBoFromFolder(const path& fullPath, item parent) const = 0;
    // Moves a cached item and its subtree to a new place in the cache.
    virtual void moveBoFromItem(item target, const std::wstring& newPlace) = 0;
    // The full path createItem would give the copy of this item.
    virtual path computeTargetPathForCreateItem(item source) const = 0;
};

} // namespace filedao
} // namespace qx
