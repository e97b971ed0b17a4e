#pragma once
// The action factory of the small runs of live folder events. Two folder
// events may cover the same new file (a new folder is reported with its
// parent, whose run takes the new folder's content too), and both runs merge
// before either copies: the second copy would then find the file in the
// backup and fail. So a copy (an item that only the computer holds) is
// decided again when it runs: when the backup holds the item by then, the
// action made for both items (an update, or nothing when they are of the
// same age) runs instead. Every other action is the wrapped factory's own.
// Const after construction: any thread. The action runs on the action
// queue's worker, as any action of a run.

#include "engine/AbstractSyncAction.h"
#include "engine/ISyncActionFactory.h"

#include <memory>

namespace qx {
namespace live {

class LiveBackupActionFactory : public qx::engine::ISyncActionFactory {
  public:
    class CopyOnceAction : public qx::engine::AbstractSyncAction {
      public:
        CopyOnceAction(std::shared_ptr<qx::actions::IAction> copy,
                       std::shared_ptr<const qx::engine::ISyncActionFactory> factory,
                       std::shared_ptr<qx::events::EventQueue> eventQueue,
                       std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory,
                       const qx::engine::ItemTriple& items, const qx::engine::DaoTriple& daos);
        ~CopyOnceAction() override;
        void execute() override;

      private:
        std::shared_ptr<qx::actions::IAction> m_copy;
        std::shared_ptr<const qx::engine::ISyncActionFactory> m_factory;
    };

    LiveBackupActionFactory(std::shared_ptr<const qx::engine::ISyncActionFactory> factory,
                            std::shared_ptr<qx::engine::ISyncEventFactory> eventFactory);
    ~LiveBackupActionFactory() override;

    std::shared_ptr<qx::actions::IAction> createAction(const qx::engine::ItemTriple& items,
                                                       std::shared_ptr<qx::events::EventQueue> eventQueue,
                                                       const qx::engine::DaoTriple& daos) const override;

  private:
    std::shared_ptr<const qx::engine::ISyncActionFactory> m_factory;
    std::shared_ptr<qx::engine::ISyncEventFactory> m_eventFactory;
};

} // namespace live
} // namespace qx
