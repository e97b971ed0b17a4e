#pragma once
// Files and folders dropped from the computer onto a folder of the vault,
// copied into it on the main worker with the events of a backup run.
//
// The dropped items come as a map from the folder they were dropped from to
// their UTF-8 full paths. For each folder, in path order, a computer-side
// DAO (createHostDao) lists exactly those items and everything below them,
// with the ids the same items have in the vault below the target folder;
// each item it walks is created in the vault, or updated when the vault has
// it already (looked up in the vault's cache, else by reading the vault's
// folders along its id, so an item of an earlier session is found), through
// a conveyor without verification (the vault's catalogue keeps the digest
// of what it stored). createHostDao is virtual so that a test can hook the
// computer side's driver.
//
// Memory: a copied file leaves the computer side's cache as soon as its turn
// ends, and the vault's once the walk has left its folder for good (the
// walk goes in location order); the vault reads such a folder again when
// someone looks into it. So a drop holds the items of the folders it stands
// in, not of all it copied.
//
// Files in flight: the walk goes up to AddReadAhead::kMostFiles items ahead
// of the item being handled, and where the vault's operator takes contents
// read ahead (CatalogFileOperator::takesPrepared) and the computer's files
// are read by its disk driver, their sources are read and enciphered on
// other threads meanwhile; each item is still looked up, stored, checked
// and reported at its turn, in the walk's order, with the one-at-a-time
// add's events (a stop leaves what was read ahead unwritten).
//
// Stored names: a dropped item (its UTF-8 full path) may be given the name
// it gets in the vault folder; it and everything below it are then stored
// under that name (the file on the computer is read where it is, never
// copied or renamed there). Such an item is only ever created: when the
// vault folder holds an item of that name already (letter case of a-z
// aside, as the vault's ids), it is refused: "sync_item" ERROR for it,
// then an "exception" event, code 17, "The vault folder holds an item of
// that name already: <name>", and nothing below it is walked. An item
// without a stored name updates the item of its name, as before (the
// user's "Replace" or "Merge").
//
// Events, all at the back of the queue: "sync_begin"; per item "sync_item"
// BACKINGUP, then BACKEDUP, or INTERRUPTED (its copy was stopped on
// request, code 4), ERROR_DISK_FULL (28) or ERROR; "sync_end", COMPLETE, or
// INTERRUPTED when the run was cut short (a stop, an item interrupted, an
// exception, a failed commit).
//
// Transactions: the whole run holds the process-wide driver transaction
// (every catalogue of the process writes inside it); it is committed and
// opened again before an item when 1000 items were handled since the last
// commit, and committed once more before "sync_end" however the run ends,
// so the catalogue holds every item reported BACKEDUP. A commit that fails
// is rolled back (the transaction is never left open behind the run) and
// reported after "sync_end" as the run's exception.
//
// Failures: an item's error is its event and the run goes on, except a full
// disk (28) or a read-only file system (30), which end it: the commit, then
// "sync_end" INTERRUPTED with the error's "exception" event right after it,
// pushed together with it (EventQueue::pushTogether), so that nothing comes
// between the end and its cause, not even what the application pushes on
// hearing "sync_end"; the action then ends normally (the worker has nothing
// to tell). A host DAO that cannot be built ends the run the same way. When
// the commit failed as well, its own "exception" event follows the run's
// error's, in the same push. A thread interruption ends the run the same
// way, untold, and goes on untouched.
//
// Withdrawn (withdraw, called by whoever takes the action off its queue
// before it ran): "sync_begin" and "sync_end" INTERRUPTED, pushed together,
// so a host that waits for the drop's end is not left waiting; the action
// then does nothing if it is run all the same.
//
// Threads: execute runs on the main worker. stop (any thread) sets the
// atomic stop flag, read before each item, and, while the run is in
// progress, stops the vault DAO's transfer in progress; the run clears that
// stop from the vault when it ends (before "sync_end"), so the vault works
// normally for what follows. A stop before the run began only makes it end
// before its first item. isFinished (any thread): no drop is in progress in
// the process, read under the lock that also covers the transaction's
// begins and commits.

#include "actions/IAction.h"

#include <boost/filesystem/path.hpp>

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace dao {
class IBusinessObject;
}
namespace events {
class EventQueue;
}
namespace filedao {
class IFileDao;
}
namespace qj {
class LockvaneHostFileDao;
}

namespace app {

class GuardExecuteInProgress;
class GuardSyncEvent;

class SecureDroppedItemsAction : public qx::actions::IAction {
  public:
    typedef std::list<std::shared_ptr<std::string>> Paths;
    typedef std::map<std::wstring, Paths> DroppedItems;

    // targetId: the vault folder's item id (as "/MYVAULT/"); vault: the
    // vault's DAO; excludedPaths: paths never to copy.
    // Dropped item (UTF-8 full path) -> its stored name.
    typedef std::map<std::string, std::string> StoredNames;

    SecureDroppedItemsAction(const std::string& targetId, std::shared_ptr<filedao::IFileDao> vault,
                             const DroppedItems& droppedItems, std::shared_ptr<events::EventQueue> eventQueue,
                             const std::list<std::wstring>& excludedPaths,
                             const StoredNames& storedNames = StoredNames());
    ~SecureDroppedItemsAction() override;

    void execute() override;
    virtual void stop();
    // The drop was taken off its queue before it ran (any thread): its begin
    // and its interrupted end are told. Nothing once it has begun.
    void withdraw();
    virtual bool isFinished() const;

    // The computer-side DAO "HPFS" over the folder, listing the paths given
    // (UTF-8) and what lies below them. Paths outside the folder:
    // std::invalid_argument.
    virtual std::shared_ptr<qj::LockvaneHostFileDao> createHostDao(const std::wstring& folder,
                                                                   const Paths& paths) const;

  private:
    enum class State { Queued, Running, Ended };
    // Copies every folder's items; true when the walk was cut short.
    bool copyAll(GuardExecuteInProgress& transaction, GuardSyncEvent& events);
    void endRun();

    const std::string targetId_;
    const std::shared_ptr<filedao::IFileDao> vault_;
    const DroppedItems droppedItems_;
    const std::shared_ptr<events::EventQueue> eventQueue_;
    std::atomic<bool> stopRequested_{false};
    const std::list<std::wstring> excludedPaths_;
    const StoredNames storedNames_;
    std::mutex stateMutex_; // state_ and vaultStopped_
    State state_ = State::Queued;
    bool vaultStopped_ = false;
};

} // namespace app
} // namespace qx
