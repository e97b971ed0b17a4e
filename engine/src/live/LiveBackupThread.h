#pragma once
// The live worker of backup: what each disk event becomes.
//
// - A folder event (what the file-system watcher reports): a transaction
//   begin, a LiveBackupEngine over the folder (recursive or not), a final
//   transaction end. The engine queues its own item actions when it runs.
// - Item events (new, modify, remove, rename of one path P) turn into the
//   backup action of P's items, between a transaction begin and a final end:
//   a copy, an update, or a report. The DAO that resolves P is the computer
//   DAO when the targets include P, the backup DAO otherwise. These events
//   reach the worker only when an observer hands them to the monitor; the
//   watcher itself reports folders.
//
// Live backup never deletes from the backup: a removal keeps the copy and
// its revisions and reports it. A rename of a backed-up item moves its copy
// (with its revisions) inside the backup (BackupActionMove behind a
// LiveProxyAction); a rename onto a path already backed up keeps the old
// copy and backs up the new content as an update. A rename of an item never
// backed up only moves it in the DAO's cache.
//
// A parent missing even after the resolving DAO's whole tree was read again
// is the restart signal (RestartException).
//
// Threads: the compute operations run on the live worker thread (or a
// test's); items and caches they change (forceDirty, cache moves) are
// changed under their DAO's lock, while the action queue's worker may run
// earlier actions on the same DAOs.

#include "live/LiveThread.h"

namespace qx {
namespace live {

class LiveBackupThread : public LiveThread {
  public:
    LiveBackupThread(std::shared_ptr<qx::options::TargetCollection> targets,
                     std::shared_ptr<qx::events::EventQueue> eventQueue,
                     std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory,
                     std::shared_ptr<qx::actions::ActionQueue> actionQueue, const qx::engine::FileDaoTriple& daos,
                     Callback restart, bool fileVerification, std::int32_t retries);
    ~LiveBackupThread() override;

    // A BackupActionFactory with the worker's event factory and verification.
    std::shared_ptr<qx::engine::ISyncActionFactory> createActionFactory() const override;
    Actions computeDiskEventNew(std::shared_ptr<DiskEventNew> event) const override;
    Actions computeDiskEventRemove(std::shared_ptr<DiskEventRemove> event) const override;
    Actions computeDiskEventModify(std::shared_ptr<DiskEventModify> event) const override;
    Actions computeDiskEventRename(std::shared_ptr<DiskEventRename> event) const override;
    Actions computeDiskEventFolder(std::shared_ptr<DiskEventFolder> event) const override;

  private:
    std::shared_ptr<qx::filedao::IFileDao> resolving(const path& p) const;
    // Transaction begin, the factory's action for the triple, final end.
    Actions bracketed(const qx::engine::ItemTriple& items) const;
    // The resolving DAO's lazy item at the id, after reading its whole tree
    // when it is not cached; RestartException when it is still missing.
    std::shared_ptr<qx::dao::IBusinessObject> lazyOrRestart(const std::shared_ptr<qx::filedao::IFileDao>& dao,
                                                           const std::string& id) const;
};

} // namespace live
} // namespace qx
