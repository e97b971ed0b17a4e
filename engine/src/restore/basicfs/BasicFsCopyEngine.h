#pragma once
// A restore: copies items of a backup-side DAO (with everything below them)
// to a destination on the computer. Pushed on an action queue; its execute
// runs on that queue's worker:
// - "copy_prepare"; the end emitter ("copy_end", COMPLETE) is made and the
//   begin emitter ("copy_begin") queued;
// - the walk: for each chosen item (its source root the parent of its URI)
//   and, depth first, every item below it, parent first: the factory's
//   action is queued (not for an item with an empty id or an excluded id,
//   which are still counted and walked) and the item counted, "copy_info"
//   with the count (replacing the previous one while it is the last queued
//   event); an excluded child is skipped with everything below it; an item
//   that is not an item of a file DAO stops the walk there;
// - leaving, by any way, queues the end emitter behind the queued actions;
//   a walk that throws (a folder that cannot be listed, a stop) leaves the
//   end INTERRUPTED, since not everything chosen was queued; a damaged
//   store (drivers::DamagedStoreException, such as a catalogue whose folder
//   rows form a loop) is a stop: nothing the walk queued runs.
// The worker then runs "copy_begin", the actions, and "copy_end".
//
// stop (any thread): the end event becomes INTERRUPTED (also when the
// emitter is being made or is already running: the emitter's field and the
// stop flag share one mutex), the stop flag is set and the queued copy
// actions are removed; the action running finishes. A stop during the walk
// ends it at the next item, and an action made while the stop came is not
// queued (InterruptedException, reported by the worker);
// a stop before the run leaves "copy_prepare", "copy_begin", "copy_end"
// INTERRUPTED. An engine serves one restore.
//
// Threads: execute, the walk and the actions on the worker; stop and
// isStopRequested from any thread. Lock order: the end mutex, then the
// emitter's own, then the engine's stop mutex.

#include "actions/EventEmitterAction.h"
#include "engine/AbstractEventsGeneratorEngine.h"
#include "restore/basicfs/ICopyActionFactory.h"

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_set>

namespace qx {
namespace restore {
namespace basicfs {

class BasicFsCopyEngine : public qx::engine::AbstractEventsGeneratorEngine {
  public:
    typedef std::shared_ptr<qx::dao::IBusinessObject> Item;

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
    // True for every restore copy action.
    bool actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const override;
    virtual void count();
    virtual void createCopyAction(const Item& item, const std::string& destination,
                                  const boost::filesystem::path& sourceRoot);

    std::uint32_t getCount() const { return m_count; }

  private:
    std::shared_ptr<ICopyActionFactory> m_factory;
    Item m_item;
    std::shared_ptr<const std::string> m_destination;
    std::shared_ptr<qx::dao::IDao> m_dao;
    std::uint32_t m_count = 0;
    std::unordered_set<std::string> m_excludedIds;
    std::list<Item> m_items;
    std::list<qx::actions::EventEmitterAction::ObserverPtr> m_observers;
    mutable boost::mutex m_endMutex;
    std::shared_ptr<qx::actions::EventEmitterAction> m_endEmitter;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
