#pragma once
// The walk of a file DAO: from the items where it starts (the sync rule's
// targets) down through their children, reading folders from storage as it
// goes (through the DAO's getChildren, so each folder once per cache life).
//
// Promises:
// - Location order: the iterator always stands on the smallest id still to
//   visit, and a child's id is longer than its parent's and begins with it,
//   so the items come in strictly ascending byte order of their ids, each id
//   once, parents before their children.
// - A mount point among the starting items stands for the DAO's item with
//   its target's id; one whose target the DAO does not hold is left out.
// - With useTargets set, an item whose URI the DAO's sync rule does not
//   include is never visited, nor anything beneath it. A DAO without a sync
//   rule then includes nothing.
// - An id whose item the DAO no longer holds when its turn comes is skipped.
// - Interruption: once the DAO answers isInterrupted(), a step queues no
//   further child of the folder it stands on, so the walk runs out on what
//   was already queued. Callers that must stop at once test isInterrupted()
//   themselves.
// - An error of the DAO while reading children propagates out of
//   operator++; the iterator then still stands on that folder.
//
// Requires: the DAO outlives the iterator. Used by one thread; every DAO call
// takes the DAO's own lock, so other threads may change the DAO between two
// steps (and may call its interrupt()).
//
// Subclasses that choose other children (the revision-keeping DAO's walk)
// override operator++ and build it from the protected steps below.

#include "dao/AbstractLazyBusinessObject.h"
#include "dao/IBusinessObject.h"
#include "dao/IDaoIterator.h"
#include "filedao/IFileDao.h"

#include <boost/filesystem/path.hpp>

#include <list>
#include <memory>
#include <set>
#include <string>

namespace qx {
namespace filedao {

class AbstractFileDaoIterator : public qx::dao::IDaoIterator {
public:
    typedef std::shared_ptr<qx::dao::AbstractLazyBusinessObject<IFileDao>> lazy_item;

    AbstractFileDaoIterator(const IFileDao& dao, std::list<lazy_item> roots, bool useTargets);
    ~AbstractFileDaoIterator() override;

    // The current item; empty at the end.
    std::shared_ptr<qx::dao::IBusinessObject> operator*() const override;
    IDaoIterator& operator++() override;
    // The same item object, or both at the end.
    bool operator==(const IDaoIterator& other) const override;

    // Steps over the current item without visiting its children.
    virtual void popback();

    // Steps as operator++ does from the folder it stands on, with those of
    // the folder's children given (items its DAO cached) instead of all of
    // them read: a walk that compares listings visits only what it needs.
    virtual void stepPastWith(const std::list<IFileDao::item>& children);
    // Whether a step from the folder it stands on would visit a plain file
    // of it with this path (and URI, its path's text), were it given.
    virtual bool wouldVisitFile(const boost::filesystem::path& file) const;

protected:
    // The step from the folder it stands on, over these of its children.
    virtual void stepOver(const std::list<IFileDao::item>& children);
    const IFileDao& getDao() const { return m_dao; }
    bool usesTargets() const { return m_useTargets; }
    const std::shared_ptr<qx::dao::IBusinessObject>& current() const { return m_current; }

    // Whether the DAO's sync rule includes the item's URI.
    bool isIncluded(const qx::dao::IBusinessObject& item) const;
    // Whether the rule includes the folder and, alike, each of its entries
    // (see TargetCollection::decidesEntriesAsFolder).
    bool entriesIncludedAsFolder(const qx::dao::IBusinessObject& folder) const;
    // Whether the URI is the folder's, "/" and a name, all valid UTF-8.
    static bool isEntryOf(const std::string& folderUri, const std::string& uri);
    bool isPending(const std::string& id) const;
    void queue(const std::string& id);
    // Forgets the smallest pending id (the current item's).
    void dropFirstPending();
    // Stands on the item of the smallest pending id the DAO still holds,
    // forgetting the ids whose items are gone; on nothing when none is left.
    void takeFirstPending();

private:
    const IFileDao& m_dao;
    // Ids still to visit, in ascending byte order (the current one first).
    std::set<std::string> m_pending;
    std::shared_ptr<qx::dao::IBusinessObject> m_current;
    bool m_useTargets;
    // wouldVisitFile's answer for the folder's entries, of this folder.
    mutable const qx::dao::IBusinessObject* m_folderAsked = nullptr;
    mutable std::string m_folderUri;
};

} // namespace filedao
} // namespace qx
