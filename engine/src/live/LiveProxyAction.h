#pragma once
// Runs a sync action of live backup after telling the disk monitor which
// events the action itself will cause, so that they are dropped instead of
// being backed up again: a copy to the backup or to the computer mutes the
// next NEW event of its target, an update the next MODIFY of the older
// file, a move the next RENAME (and MODIFY for a file) of its target. Each
// suspension is used up by the event it drops; nothing is resumed. Another
// kind of action runs without suspending anything.
// Runs on the action queue's worker; the monitor's suspensions have their
// own lock. A proxy without a monitor only runs the action.

#include "actions/IAction.h"
#include "dao/IBusinessObject.h"
#include "engine/SyncItem.h"
#include "live/DiskMonitor.h"

#include <memory>

namespace qx {
namespace live {

class LiveProxyAction : public qx::actions::IAction {
  public:
    LiveProxyAction(std::shared_ptr<qx::actions::IAction> action, std::shared_ptr<DiskMonitor> monitor,
                    std::shared_ptr<qx::dao::IBusinessObject> first, std::shared_ptr<qx::dao::IBusinessObject> second,
                    const qx::engine::FileDaoTriple& daos);
    ~LiveProxyAction() override;

    void execute() override;

    const std::shared_ptr<qx::actions::IAction>& getAction() const { return m_action; }

  private:
    std::shared_ptr<qx::actions::IAction> m_action;
    std::shared_ptr<DiskMonitor> m_monitor;
    qx::engine::FileDaoTriple m_daos;
    std::shared_ptr<qx::dao::IBusinessObject> m_first;
    std::shared_ptr<qx::dao::IBusinessObject> m_second;
};

} // namespace live
} // namespace qx
