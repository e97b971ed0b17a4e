#pragma once
// A view of a file DAO limited to one folder of the computer: what the small
// backup run of a live folder event merges. The live engine makes one view
// per DAO of its triple (computer, snapshot, device) with the same folder,
// so that the three walks compare the same part of the tree.
//
// Only the walk is limited. Every other operation is the wrapped DAO's own
// (getItem finds items outside the folder too), so the run's actions read
// and write the real DAOs; items are the wrapped DAO's items.
//
// What a walk (begin() to end()) yields, in the wrapped DAO's location
// order, each item refreshed from the store as it is passed (see
// FilteredDaoIterator):
// - recursive: the folder and everything below it;
// - not recursive: the folder, its direct children, and everything below
//   the children found new while walking (a child folder that was not in
//   the DAO's item cache before its parent was read again), so that a new
//   folder is backed up with its whole content.
// An item is placed by its path on the computer: its URI behind the DAO's
// root path, so that a copy in the backup stands where its original stands
// on the computer. A copy whose original is gone is matched by the text of
// that path.
//
// The walk is the wrapped DAO's own (begin(), with the targets of its rule)
// but it only descends through the folder's ancestors, never into their
// other children, and then through the folder's subtree: a folder event
// reads its ancestors and its own subtree, not the whole backup set.
//
// Lifetime: iterators share the view's state (the new items), so an
// iterator may outlive its view; both hold the wrapped DAO.
// Threads: a view and its iterators are used by one thread (the action
// queue's worker running the live engine); the wrapped DAO serialises its
// own operations.

#include "filedao/AbstractFileDaoDecorator.h"
#include "live/FilteredDaoIterator.h"

#include <boost/filesystem/path.hpp>

#include <memory>

namespace qx {
namespace live {

class FilteredDao : public qx::filedao::AbstractFileDaoDecorator {
  public:
    // An empty DAO is refused (std::invalid_argument). The folder is a path
    // of the computer; a "/" at its end is ignored.
    FilteredDao(std::shared_ptr<qx::filedao::IFileDao> dao, const boost::filesystem::path& folder,
                bool recursive);
    ~FilteredDao() override;

    qx::dao::DaoIterator begin() const override;
    qx::dao::DaoIterator end() const override;

    // The new items found by the walks so far (not recursive only), in the
    // order found; the list only grows.
    std::list<item> getNewItems() const;

  private:
    std::shared_ptr<FilteredDaoIterator::Scope> m_scope;
};

} // namespace live
} // namespace qx
