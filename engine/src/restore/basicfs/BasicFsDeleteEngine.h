#pragma once
// A deletion: removes one backed-up item, and everything below it, from a
// list of DAOs (the application gives the snapshot DAO, then the device
// DAO). Pushed on an action queue; its execute runs on that queue's worker:
// the "delete_begin" emitter is queued; the walk goes depth first with the
// children before their parent, queues the factory's action for each item
// and counts it ("delete_info", replacing the previous one while it is the
// last queued event); leaving, by any way, queues the "delete_end" emitter.
// The worker then runs "delete_begin", the actions (one "fs_event" per DAO
// and item), "delete_end".
//
// stop (any thread, the base's): sets the stop flag and removes the queued
// delete actions; the walk ends before it makes its next action, and an
// action made while the stop came is not queued (InterruptedException,
// reported by the worker); "delete_end" still follows. Nothing is deleted
// after a stop but by the action the worker was running. An engine serves one
// deletion. Threads: execute on the worker, stop from any thread.

#include "engine/AbstractEventsGeneratorEngine.h"
#include "restore/basicfs/IDeleteActionFactory.h"

#include <cstdint>
#include <list>
#include <memory>

namespace qx {
namespace restore {
namespace basicfs {

class BasicFsDeleteEngine : public qx::engine::AbstractEventsGeneratorEngine {
  public:
    typedef std::shared_ptr<qx::dao::IBusinessObject> Item;

    BasicFsDeleteEngine(std::shared_ptr<IDeleteActionFactory> factory,
                        std::shared_ptr<qx::events::EventQueue> events,
                        std::shared_ptr<qx::actions::ActionQueue> actions, Item item,
                        const std::list<std::shared_ptr<qx::dao::IDao>>& daos);
    ~BasicFsDeleteEngine() override;

    void execute() override;
    // True for every delete action.
    bool actionsIsSameType(const std::shared_ptr<qx::actions::IAction>& action) const override;
    virtual void count();
    virtual void createDeleteAction(const Item& item);

    std::uint32_t getCount() const { return m_count; }

  private:
    std::shared_ptr<IDeleteActionFactory> m_factory;
    std::list<std::shared_ptr<qx::dao::IDao>> m_daos;
    Item m_item;
    std::uint32_t m_count = 0;
};

} // namespace basicfs
} // namespace restore
} // namespace qx
