#pragma once
// The walk of a FilteredDao: the wrapped DAO's own walk, standing only on
// the items of the view's folder (see FilteredDao for which ones).
//
// Refreshing. operator*() refreshes the current item on every call, so the
// run sees the store after the change and not the DAO's cached state: a
// state-aware item is marked dirty (its attributes are read again), and
// when the wrapped DAO is a file DAO (AbstractFileDao) the item's children
// are read again into its cache, under the DAO's lock. Children that this
// complete reading no longer lists and that are gone from the store leave
// the cache with their subtree, so a file removed or renamed on the
// computer is not yielded any more. In a view that is not recursive, the
// children that the reading of an item of the folder's subtree brought in
// (items not cached before it, by object) are added to the view's new items.
// Every position the walk stands on is refreshed, also the folder's
// ancestors that it passes on its way (their new children are not the
// folder's and are not recorded).
//
// Placing an item: its path on the computer is the part of its URI behind
// the DAO's root path, with one "/" in front. An item is
// - of the folder when that path is the folder or lies below it: targeted
//   when recursive and the folder holds it on disk (FileSystemTools::
//   isBeneath, which matches by text what exists on neither side); when not
//   recursive, when it is a new item or lies below one, else when it or its
//   parent is the same entry on disk as the folder (by text when one of
//   them no longer exists);
// - an ancestor of the folder: passed through, never targeted;
// - anything else: skipped with its whole subtree, unread, when the wrapped
//   walk is a file DAO's (AbstractFileDaoIterator::popback); another walk is
//   followed item by item with the test above.
// Places compare as texts, letter case counting.
//
// Ends: an iterator made from the wrapped DAO's end() stays at the end; any
// finished walk compares equal to end(). operator== is the wrapped walk's:
// the same item object, or both at the end.
//
// Errors of the wrapped DAO (a folder that cannot be listed) propagate; the
// walk then stands where it stood. Used by one thread.

#include "dao/IDaoIterator.h"
#include "filedao/IFileDao.h"

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace filedao {
class AbstractFileDaoIterator;
}

namespace live {

class FilteredDaoIterator : public qx::dao::IDaoIterator {
  public:
    typedef std::shared_ptr<qx::dao::IBusinessObject> item;

    // What a view shares with its iterators.
    struct Scope {
        std::wstring folder; // a path of the computer, without "/" at its end
        bool recursive = false;
        std::list<item> newItems;
    };

    FilteredDaoIterator(std::shared_ptr<qx::dao::IDaoIterator> inner, std::shared_ptr<Scope> scope,
                        std::shared_ptr<qx::filedao::IFileDao> dao);
    ~FilteredDaoIterator() override;

    // The current item, refreshed; empty at the end.
    item operator*() const override;
    IDaoIterator& operator++() override;
    bool operator==(const IDaoIterator& other) const override;

  private:
    enum class Place { kInside, kAncestor, kOutside };

    Place placeOf(const qx::dao::IBusinessObject& current) const;
    std::wstring computerPath(const qx::dao::IBusinessObject& current) const;
    void refresh(const item& current, bool recordNew) const;
    bool isTargeted(const item& current) const;
    // Moves the wrapped walk on until it stands on a targeted item or ends.
    void settle();

    std::shared_ptr<qx::dao::IDaoIterator> m_inner;
    // The wrapped walk when it can skip a subtree; else empty.
    qx::filedao::AbstractFileDaoIterator* m_prunable;
    std::shared_ptr<Scope> m_scope;
    std::shared_ptr<qx::filedao::IFileDao> m_dao;
    std::wstring m_rootPath;
};

} // namespace live
} // namespace qx
