#pragma once
// The "NOP" reports of consecutive entries of a run that the action factory
// left unchanged (ISyncActionFactory::leavesUnchanged): one queued action
// for up to kCapacity of them instead of an action object each, so a daily
// run over a large tree keeps a pointer per unchanged entry, not an action.
//
// execute reports each entry's computer item, in order, exactly as an
// update that finds nothing to do would: "sync_item" "NOP" with the item's
// full id and uri and the size the merge read (when the computer's DAO is
// the registered one, whose cached item an event would look up), through
// the run's VerifyBehind when it reads copies back
// (so the reports stay behind the copies' before them). A stop or an
// interruption of the run, noticed between two entries, ends it: the
// entries not reported yet get no event, as the queued actions a stop
// removes get none. It is an ISyncAction: a stop or a run cancelled for a
// full disk removes it from the queue like any other.
// Runs on the run's worker.

#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "engine/ISyncAction.h"
#include "engine/ISyncEventFactory.h"
#include "events/EventQueue.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace qx {
namespace engine {

class BasicSyncEngine;

class UnchangedItemsAction : public ISyncAction {
  public:
    // Short enough that a stop is kept to within a few milliseconds of
    // reports, long enough that the action's own cost vanishes.
    static const std::size_t kCapacity = 256;

    UnchangedItemsAction(std::shared_ptr<qx::events::EventQueue> eventQueue,
                         std::shared_ptr<ISyncEventFactory> eventFactory, std::shared_ptr<qx::dao::IDao> host,
                         std::weak_ptr<BasicSyncEngine> engine);
    ~UnchangedItemsAction() override;

    void add(std::shared_ptr<qx::dao::IBusinessObject> hostItem) { m_items.push_back(std::move(hostItem)); }
    bool isFull() const { return m_items.size() >= kCapacity; }
    std::size_t size() const { return m_items.size(); }

    void execute() override;

  private:
    std::shared_ptr<qx::events::EventQueue> m_eventQueue;
    std::shared_ptr<ISyncEventFactory> m_eventFactory;
    std::shared_ptr<qx::dao::IDao> m_host;
    std::weak_ptr<BasicSyncEngine> m_engine;
    std::vector<std::shared_ptr<qx::dao::IBusinessObject>> m_items;
};

} // namespace engine
} // namespace qx
