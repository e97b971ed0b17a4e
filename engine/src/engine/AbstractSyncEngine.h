#pragma once
// An engine over the DAO triple of a run that asks its action factory for
// the action of each merged entry.

#include "engine/AbstractEventsGeneratorEngine.h"
#include "engine/ISyncActionFactory.h"
#include "engine/SyncItem.h"

namespace qx {
namespace engine {

class AbstractSyncEngine : public AbstractEventsGeneratorEngine {
  public:
    AbstractSyncEngine(std::shared_ptr<ISyncActionFactory> actionFactory,
                       std::shared_ptr<qx::events::EventQueue> eventQueue,
                       std::shared_ptr<qx::actions::ActionQueue> actionQueue, const DaoTriple& daos);
    ~AbstractSyncEngine() override;

    // The factory's action for the entry (empty when none).
    virtual std::shared_ptr<qx::actions::IAction> createAction(const ItemTriple& items) const;

    const DaoTriple& getDaos() const { return daos; }

  protected:
    std::shared_ptr<ISyncActionFactory> actionFactory;
    DaoTriple daos;
};

} // namespace engine
} // namespace qx
