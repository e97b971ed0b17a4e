#pragma once
// A data-access object: the tree of items of one store under one DaoId.
//
// Contract for implementations:
// - Ids are UTF-8; the root has the empty id; lists of items come in
//   location order (see IBusinessObject).
// - getItem answers the cached item or an empty pointer, never throws for an
//   unknown id; getFullId of an id the DAO does not hold throws
//   std::invalid_argument.
// - getChildren reads a folder from storage on first use only (through the
//   DAO's item cache, BORepository); readChildren always reads it, adds every
//   child to the cache under the folder and answers the child ids.
// - updateBoFromItem loads the attributes of a lazy item (see
//   AbstractLazyBusinessObject) with the item's setters.
// - interrupt() and stop() come from other threads than the one running the
//   DAO: they only set the interrupted flag (tested between entries by long
//   walks) and stop the driver's running transfer. Every other operation
//   runs on one thread at a time; a file DAO takes its own recursive lock.
// - Items hold a reference to their DAO: a DAO must outlive its items.

#include "dao/DaoId.h"
#include "dao/DaoIterator.h"
#include "dao/IBusinessObject.h"

#include <boost/filesystem/path.hpp>
#include <list>
#include <memory>
#include <string>

class TiXmlElement;

namespace qx {
namespace options {
class SyncRule;
}

namespace dao {

class Conveyor;
class IOperator;

class IDao {
public:
    typedef boost::filesystem::path path;
    typedef std::shared_ptr<IBusinessObject> item;

    virtual ~IDao() = default;

    // The rule whose targets the DAO shows; empty for DAOs without one.
    virtual std::shared_ptr<const qx::options::SyncRule> getSyncRule() const = 0;
    virtual DaoIterator begin() const = 0;
    virtual DaoIterator end() const = 0;
    virtual std::string getFullId(const std::string& id) const = 0;
    // Writes the description of the item as child elements of element.
    virtual void save(const std::string& id, TiXmlElement& element) const = 0;
    virtual const DaoId& getRootId() const = 0;
    // Creates the counterpart of an item of another DAO, moving a file's
    // content with the conveyor; answers the new item.
    virtual item createItem(item source, std::shared_ptr<Conveyor> conveyor) = 0;
    virtual item renameItem(item target, const std::wstring& newName) = 0;
    // A folder goes with its content.
    virtual void deleteItem(item target) = 0;
    virtual item getItem(const std::string& id) const = 0;
    virtual void updateBoFromItem(IBusinessObject& target) const = 0;
    // Replaces content and attributes of this DAO's item `to` by those of
    // `from` (of another DAO), then reloads `to`.
    virtual void updateItem(item from, item to, std::shared_ptr<Conveyor> conveyor) const = 0;
    // This DAO's item at the location of another DAO's item, reading missing
    // folders of its path; empty when there is none.
    virtual item retrieveItem(item other) = 0;
    virtual std::list<std::string> readChildren(const std::string& id) const = 0;
    virtual item moveItem(item first, item second, item third) = 0;
    // Copies a file, or a folder with everything beneath it, into the folder
    // destParentBo; a destParentBo that is not a folder is an error.
    virtual item copyItem(item source, item destParentBo, std::shared_ptr<Conveyor> conveyor) = 0;
    // Moves target into the folder newParentFolder; not a folder is an error.
    virtual item moveItem(item newParentFolder, item target) = 0;
    virtual item getParent(const std::string& id) const = 0;
    virtual std::string getParentId(const std::string& id) const = 0;
    virtual std::list<item> getChildren(const std::string& id) const = 0;
    // Reads the folder's children into the cache as getChildren does (on
    // first use only) without answering them: for findItem, which needs them
    // cached, not listed and sorted once per item it looks for.
    virtual void loadChildren(const std::string& id) const { getChildren(id); }
    virtual std::shared_ptr<IOperator> getOperator() const = 0;
    virtual path getRealUri(item target) const = 0;
    virtual void interrupt() = 0;
    virtual bool isInterrupted() const = 0;
    virtual void stop() = 0;
    // Undoes stop() (and only that; interrupt() stays): the DAO and its
    // driver work normally again. A DAO that a stop leaves stopped for good
    // overrides it; no lock, any thread.
    virtual void clearStop() {}
    // Lets the cache drop the file of this id, which the caller no longer
    // needs (a backup run, once it is done with the file): the folder
    // holding it is read again from the store the next time its children
    // are asked for, so browsing and findItem still meet it. Folders and
    // anything not cached are kept; a DAO without such a cache does
    // nothing. On the thread of the DAO's other operations.
    virtual void forgetFile(const std::string& id) { (void)id; }
    // While the token lives, the store's reads may share what each would
    // take on its own (a catalogue: one read transaction), for a walk or a
    // restore that reads much. What the store writes meanwhile is kept at
    // once as before. Empty where there is nothing to share. On the thread
    // of the DAO's other operations.
    virtual std::shared_ptr<void> holdReads() const { return nullptr; }

    // The item of that id, also when it is not cached yet: the folders
    // along the id are read from the top down (each once, as getChildren
    // reads), so an id met in an earlier session is found without the user
    // browsing to it first. Empty when the store holds no such item. On the
    // thread of the DAO's other operations; errors of the reading pass.
    item findItem(const std::string& id) const;

    // getItem(id) cast down; empty when missing or of another class.
    template <class T> std::shared_ptr<T> getItemAs(const std::string& id) const
    {
        return std::dynamic_pointer_cast<T>(getItem(id));
    }
};

} // namespace dao
} // namespace qx
