#pragma once
// A restore: copies items of a backup-side DAO (with everything below them)
// to a destination on the computer. Pushed on an action queue; its execute
// runs on that queue's worker:
// - "copy_prepare"; the end emitter ("copy_end", COMPLETE) is made and the
//   begin emitter ("copy_begin") queued;
// - the count: for each chosen item and, depth first, every item below it,
//   parent first, the item is counted, "copy_info" with the count
//   (replacing the previous one while it is the last queued event); an
//   excluded child is skipped with everything below it; an item that is not
//   an item of a file DAO stops the walk there. Each file counted is let go
//   from the DAO's item cache (its folder is listed again when its turn
//   comes), so the count keeps no item;
// - "copy_begin", then the walk's own step, then the end emitter are queued:
//   the step walks the same items in the same order and makes the factory's
//   actions (not for an item with an empty id or an excluded id), at most
//   kAhead at a time beyond those queued: it queues the first kBatch of what
//   it made in front of everything, itself behind them, and keeps the rest
//   for its next turn (so that a restore reading ahead always has the next
//   files noted). A file whose action ran is let go from the item cache. So
//   a restore holds a few dozen actions and the listing of the folders on
//   its way, whatever the number of files;
// - a count that throws (a folder that cannot be listed, a stop) queues the
//   actions of what it had counted and leaves the end INTERRUPTED, since not
//   everything chosen was queued; a damaged store
//   (drivers::DamagedStoreException, such as a catalogue whose folder rows
//   form a loop) is a stop: nothing the walk queued runs. The walk's step
//   meeting such an error does the same (the error reported by the worker);
// - leaving, by any way, queues the end emitter behind the queued actions.
// The worker then runs "copy_begin", the actions, and "copy_end".
//
// stop (any thread): the end event becomes INTERRUPTED (also when the
// emitter is being made or is already running: the emitter's field and the
// stop flag share one mutex), the stop flag is set and the queued copy
// actions are removed; the action running finishes. A stop during the walk
// ends it at the next item (InterruptedException, reported by the worker);
// the walk's step is removed with the copy actions, and one under way makes
// nothing more and queues nothing of what it made;
// a stop before the run leaves "copy_prepare", "copy_begin", "copy_end"
// INTERRUPTED. An engine serves one restore.
//
// Made with std::make_shared (the walk's step keeps the engine); one that is
// not walks and queues every action at once, as the count goes.
//
// Threads: execute, the walk and the actions on the worker; stop and
// isStopRequested from any thread. Lock order: the end mutex, then the
// emitter's own, then the engine's stop mutex.

#include "actions/EventEmitterAction.h"
#include "engine/AbstractEventsGeneratorEngine.h"
#include "restore/basicfs/ICopyActionFactory.h"

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace qx {
namespace filedao {
class IFileDao;
}
namespace restore {
namespace basicfs {

class BasicFsCopyEngine : public qx::engine::AbstractEventsGeneratorEngine,
                          public std::enable_shared_from_this<BasicFsCopyEngine> {
  public:
    typedef std::shared_ptr<qx::dao::IBusinessObject> Item;
    // Actions the walk's step queues at a time, and the most it holds made
    // beyond those (a restore reading ahead notes ContentReadAhead::
    // kMostFiles files before the one written).
    static constexpr std::size_t kBatch = 32;
    static constexpr std::size_t kAhead = 2 * kBatch;

    BasicFsCopyEngine(std::shared_ptr<ICopyActionFactory> factory, std::shared_ptr<qx::events::EventQueue> events,
                      std::shared_ptr<qx::actions::ActionQueue> actions, const std::list<Item>& items,
                      const std::string& destination, std::shared_ptr<qx::dao::IDao> dao,
                      const std::list<std::string>& excludedIds);
    BasicFsCopyEngine(std::shared_ptr<ICopyActionFactory> factory, std::shared_ptr<qx::events::EventQueue> events,
                      std::shared_ptr<qx::actions::ActionQueue> actions, Item item, const std::string& destination,
                      std::shared_ptr<qx::dao::IDao> dao);
    ~BasicFsCopyEngine() override;

    void execute() override;
    void stop() override;
    // True for every restore copy action and the walk's step.
    bool actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const override;
    // Counts one item (the count's seam).
    virtual void count();
    // Makes the action of one visited item, kept for the walk's step to
    // queue (the walk's seam); nothing once a stop was asked.
    virtual void createCopyAction(const Item& item, const std::string& destination,
                                  const boost::filesystem::path& sourceRoot);

    std::uint32_t getCount() const { return m_count; }

  private:
    class WalkStep;
    // A folder on the walk's way: its children still to visit.
    struct Frame {
        std::vector<Item> children;
        std::size_t next = 0;
    };

    void countBelow(const Item& item);
    // Visits the next item of the walk; false once every chosen item was.
    bool visitNext();
    void visit(const Item& item);
    // Makes up to kAhead actions and queues the first kBatch of them with
    // the next step behind them (all, at the walk's end).
    void step();
    // Visits items while goOn answers true, and answers whether any are
    // left. A damaged store stops the restore; another error queues what
    // was made (queueMade) and leaves the end INTERRUPTED; both go on.
    bool walkWhile(const std::function<bool()>& goOn, bool inFront);
    // Queues what was made and not queued: in front of everything (a step
    // that failed) or behind it (the count that failed).
    void queueMade(bool inFront);
    void failWalk();

    std::shared_ptr<ICopyActionFactory> m_factory;
    Item m_item;
    std::shared_ptr<const std::string> m_destination;
    std::shared_ptr<qx::dao::IDao> m_dao;
    std::uint32_t m_count = 0;
    std::uint32_t m_visited = 0;
    std::unordered_set<std::string> m_excludedIds;
    std::list<Item> m_items;
    // The walk's position: the chosen items still to visit, the folders on
    // the way, what was made and not queued, the files whose actions were
    // queued (let go from the item cache once they ran).
    std::list<Item> m_chosen;
    boost::filesystem::path m_sourceRoot;
    std::vector<Frame> m_frames;
    struct Made {
        std::shared_ptr<qx::actions::IAction> action;
        qx::filedao::IFileDao* dao; // the item's, which outlives it
        std::string id;
    };
    std::deque<Made> m_made;
    std::vector<std::pair<qx::filedao::IFileDao*, std::string>> m_queued;
    std::list<qx::actions::EventEmitterAction::ObserverPtr> m_observers;
    mutable boost::mutex m_endMutex;
    std::shared_ptr<qx::actions::EventEmitterAction> m_endEmitter;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
