#pragma once
// One backup run over a DAO triple (host = the computer, snapshot = the
// backup's mirror, device), pushed on an action queue; its execute runs on
// that queue's worker:
// 1. pre-sync: "presync_begin"; the merge of the three stores (MergeWalk,
//    one entry at a time) with a "presync_info" count per pass of a merge
//    that joins one store at a time (BasicMergeAlgorithm); one action per
//    merged entry from the action factory, made as the walk reaches the
//    entry, each wrapped in a SafeSyncAction; then a "presync_info" count
//    per entry; "presync_end". The entries the factory leaves unchanged get
//    no action of their own: consecutive ones share an UnchangedItemsAction
//    that keeps only what their reports need. In a compact run, consecutive
//    entries that hold only a new file of the computer share a
//    NewFilesAction the same way, which makes each one's action when the
//    sync step reaches it.
// 2. sync: pushes a "sync_begin" emitter, the wrapped actions and a
//    "sync_end" emitter on the action queue. The actions run afterwards, one
//    after the other on the same worker; the end emitter runs last.
// "presync_info" counts replace each other in the event queue.
// Verified copies of new files are read back behind the copying
// (VerifyBehind, one per run): the end emitter is preceded by an action that
// waits until every copy is verified and its events are out.
//
// An exception out of the pre-sync step marks the run interrupted, queues
// the two emitters and goes on to the worker ("exception" event). The end
// event says "COMPLETE", or "INTERRUPTED" when the run was stopped, when a
// wrapped action cancelled it (a full or read-only disk, a vanished
// device) or when a transaction could not be committed (interruptRun).
//
// stop (any thread): marks the event factory interrupted, renews the event
// of the queued end emitter, sets the stop flag and removes the queued sync
// actions (the action running finishes), and, while this engine's run is in
// progress (from execute until its end emitter runs), stops the mirror
// DAO's driver so that a copy in progress ends within a block (code 4,
// nothing half-written). That driver stop is cleared when the run ends,
// before "sync_end" is delivered, so browsing, restores and later runs on
// the same DAOs work; a stop of a finished or never-run engine touches no
// DAO. A stop that comes before execute is kept: the run then ends as a
// stop during the merge does ("presync_begin", "presync_end", "sync_begin",
// "sync_end" "INTERRUPTED", no action). An engine serves one run.
//
// Must be owned by a shared pointer (make_shared): the wrapped actions and
// the run's end reach the engine through a weak handle.
//
// Threads and locks: execute and everything it queues run on the worker.
// The engine's run mutex guards the sync-end listeners, the end emitter and
// the run's state; it is never held while observers are notified or while
// waiting for an emitter's delivery. Lock order: run mutex, then a DAO's
// driver lock (stop), then the emitter's event lock.

#include "actions/EventEmitterAction.h"
#include "engine/AbstractSyncEngine.h"
#include "engine/ISyncEventFactory.h"
#include "engine/SyncItemCollection.h"
#include "engine/VerifyBehind.h"

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace engine {

class NewFilesAction;

class BasicSyncEngine : public AbstractSyncEngine, public std::enable_shared_from_this<BasicSyncEngine> {
  public:
    typedef ISyncEventFactory::ObserverPtr ObserverPtr;
    typedef ISyncEventFactory::Observers Observers;

    BasicSyncEngine(std::shared_ptr<qx::events::EventQueue> eventQueue,
                    std::shared_ptr<qx::actions::ActionQueue> actionQueue, const DaoTriple& daos,
                    std::shared_ptr<ISyncActionFactory> actionFactory,
                    std::shared_ptr<ISyncEventFactory> eventFactory);
    ~BasicSyncEngine() override;

    void execute() override;
    void stop() override;
    // True for every ISyncAction.
    bool actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const override;

    virtual void doPreSync();
    virtual void doSync();
    // The merge's progress: counts, reports, and throws InterruptedException
    // once a stop is requested.
    virtual void count();

    // Listeners of the run's end; one added while the end emitter waits in
    // the queue is told too. Any thread.
    void addSyncEndListener(const ObserverPtr& observer);
    void removeSyncEndListener(const ObserverPtr& observer);

    void notifyPreSyncBeginObservers(const std::shared_ptr<qx::events::IEvent>& event);
    void notifyPreSyncEndObservers(const std::shared_ptr<qx::events::IEvent>& event);
    void notifySyncBeginObservers(const std::shared_ptr<qx::events::IEvent>& event);
    void notifySyncEndObservers(const std::shared_ptr<qx::events::IEvent>& event);

    // Ends the run "INTERRUPTED" without stopping it: marks the factory and
    // renews the queued end event. Any thread.
    void interruptRun();

    // Before the run reports "COMPLETE", the file system holding this path
    // is flushed (a device that may be pulled out as soon as the run says it
    // ended): a descriptor of the path is opened when the run starts, and a
    // write error the device reported since then, or the flush's own, ends
    // the run as a device error ("exception" with the error's code,
    // "INTERRUPTED"). A run that ends "INTERRUPTED" anyway is not flushed.
    // Set before the engine is queued; an empty path: no flush.
    void setFlushBeforeEnd(const boost::filesystem::path& path) { m_flushPath = path; }

    // A compact run keeps nothing of an entry it no longer needs: the DAOs'
    // caches drop the files of the entries found unchanged as soon as each
    // is decided (IDao::forgetFile), the actions are let go once queued
    // (each goes when it has run; getActions is empty after the sync step),
    // and the files of the entries acted on leave the caches at each commit
    // (noteFinished). The computer's new files leave its cache at the merge
    // too, kept in a few bytes until their copies (NewFilesAction).
    // So a run over a large tree holds no item of what it leaves unchanged.
    // For a run whose DAOs are only browsed afterwards (their folders are
    // read again then), not for one that keeps working on the items it
    // cached (live backup). Off by default; set before the engine is queued.
    void setCompactRun(bool compact) { m_compactRun = compact; }
    // In a compact run, an entry whose action ran is noted (by its wrapper),
    // and its files are let go by the caches (forgetFinished) once nothing
    // of the run may go back to them: at each commit, when every copy before
    // it was verified (a failed read-back copies again from the cached
    // item). Without a commit (no transactions) they stay. On the worker.
    void noteFinished(const ItemTriple& items);
    void forgetFinished();

    // Whether the merge reads the mirror on a second thread while this one
    // reads the computer (MergeWalk's readMirrorAhead): the mirror DAO must
    // take calls from two threads (the local file DAOs do). Off by default:
    // on a loaded machine it cost more CPU than it saved (the two walks
    // contend for the shared mount table's lock), so nothing turns it on
    // but the backup benchmark, for a measurement on an idle machine.
    void setReadMirrorAhead(bool ahead) { m_readMirrorAhead = ahead; }

    // Whether the run was stopped or interrupted (interruptRun). Any thread.
    bool isRunCut() const { return m_interrupted || isStopRequested(); }
    // Whether the run's queued sync actions were removed: by a stop, or by
    // a wrapped action that cancelled the run (noteQueuedActionsGone: a
    // full, read-only or vanished device). An action that stands for
    // several entries (NewFilesAction) leaves the rest then. Any thread.
    bool haveQueuedActionsGone() const { return m_queuedActionsGone || isStopRequested(); }
    void noteQueuedActionsGone() { m_queuedActionsGone = true; }

    // Whether the run's end emitter has run (its "sync_end" told). Any thread.
    bool hasRunEnded() const;

    const SyncItemCollection& getActions() const { return actions; }
    std::shared_ptr<qx::actions::EventEmitterAction> getSyncEndEmitter() const;
    std::shared_ptr<ISyncEventFactory> getEventFactory() const { return eventFactory; }
    std::shared_ptr<VerifyBehind> getVerifyBehind() const { return verifyBehind; }

    // The owner may append its observers of the run's start here before
    // pushing the engine.
    Observers preSyncBeginObservers;
    Observers preSyncEndObservers;
    Observers syncBeginObservers;

  protected:
    // Called when the end emitter runs (or at once when there is none).
    void onRunEnd();
    // Queues the begin emitter, or the end emitter (stored in
    // syncEndEmitter under the run mutex, so a stop renews it or finds none).
    void queueSyncBegin();
    void queueSyncEnd();

    std::uint32_t mergeCount = 0;
    SyncItemCollection actions;
    std::shared_ptr<ISyncEventFactory> eventFactory;
    std::shared_ptr<VerifyBehind> verifyBehind;

  private:
    class RunEndObserver;
    class FlushAction;

    // The flush of setFlushBeforeEnd: 0, or the error (errno) that ends the run.
    int flushDevice();
    void forgetFiles(const ItemTriple& triple) const;
    // In a compact run, keeps an entry of only a new file of the computer in
    // the last NewFilesAction, or in a new one added; false when the entry
    // does not fit one.
    bool keepNewFile(const ItemTriple& triple, std::shared_ptr<NewFilesAction>& batch);
    std::vector<std::string> m_finished; // on the worker only

    mutable boost::mutex m_runMutex;
    Observers m_syncEndObservers;
    std::shared_ptr<qx::actions::EventEmitterAction> m_syncEndEmitter;
    bool m_runInProgress = false;
    bool m_runEnded = false;
    bool m_mirrorStopped = false;
    bool m_compactRun = false;
    bool m_readMirrorAhead = false;
    std::atomic<bool> m_interrupted{false};
    std::atomic<bool> m_queuedActionsGone{false};
    boost::filesystem::path m_flushPath;
    int m_flushDescriptor = -1; // on the worker only
};

} // namespace engine
} // namespace qx
