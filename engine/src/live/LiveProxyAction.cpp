/*
 * Works out from the concrete type of the wrapped action which disk events it is about to cause,
 * mutes them, then runs it. execute() gathers pairs of path and event kind, hands them to the
 * monitor if there is one, and only then starts the action, because an event may arrive while the
 * action is still running.
 */
#include "live/LiveProxyAction.h"

#include "dao/AbstractLazyBusinessObject.h"
#include "filedao/File.h"
#include "filedao/Folder.h"
#include "live/AbstractActionMove.h"
#include "sync/SyncAction001.h"
#include "sync/SyncAction100.h"
#include "sync/SyncAction111.h"

#include <list>
#include <utility>

namespace qx {
namespace live {

namespace {

typedef qx::dao::AbstractLazyBusinessObject<qx::filedao::IFileDao> Lazy;
typedef std::list<std::pair<boost::filesystem::path, DiskEventsObserver::Action>> Suspensions;

// An item that is null, or neither a file nor a folder, gives an empty path.
boost::filesystem::path fullPathOf(const std::shared_ptr<qx::dao::IBusinessObject>& item)
{
    if (auto file = std::dynamic_pointer_cast<qx::filedao::File>(item))
        return file->getFullPath();
    if (auto folder = std::dynamic_pointer_cast<qx::filedao::Folder>(item))
        return folder->getFullPath();
    return boost::filesystem::path();
}

} // namespace

LiveProxyAction::LiveProxyAction(std::shared_ptr<qx::actions::IAction> action, std::shared_ptr<DiskMonitor> monitor,
                                 std::shared_ptr<qx::dao::IBusinessObject> first,
                                 std::shared_ptr<qx::dao::IBusinessObject> second,
                                 const qx::engine::FileDaoTriple& daos)
    : m_action(std::move(action)), m_monitor(std::move(monitor)), m_daos(daos), m_first(std::move(first)),
      m_second(std::move(second))
{
}

LiveProxyAction::~LiveProxyAction() = default;

void LiveProxyAction::execute()
{
    Suspensions suspensions;
    const qx::actions::IAction* action = m_action.get();
    // The item to be created has no path of its own yet, so the DAO that will receive it computes
    // the target from the source item.
    if (dynamic_cast<const qx::sync::SyncAction100*>(action)) {
        if (m_first)
            suspensions.emplace_back(m_daos.device->computeTargetPathForCreateItem(m_first), DiskEventsObserver::NEW);
    } else if (dynamic_cast<const qx::sync::SyncAction001*>(action)) {
        if (m_second)
            suspensions.emplace_back(m_daos.host->computeTargetPathForCreateItem(m_second), DiskEventsObserver::NEW);
    } else if (dynamic_cast<const qx::sync::SyncAction111*>(action)) {
        const auto a = std::dynamic_pointer_cast<qx::filedao::File>(m_first);
        const auto b = std::dynamic_pointer_cast<qx::filedao::File>(m_second);
        // The older file is the one that gets overwritten, so its path is muted. With the first
        // item from 10:00 and the second from 09:00, b is older than a and the second item's path
        // is taken; files of the same age mute nothing.
        if (a && b && !b->isSameAge(a))
            suspensions.emplace_back(fullPathOf(b->isOlder(a) ? m_second : m_first), DiskEventsObserver::MODIFY);
    } else if (const auto* move = dynamic_cast<const AbstractActionMove*>(action)) {
        // A target is set only when the other side had the old item and lacks the new one. With a
        // lazy new host item, an old device item and no new device item, the device DAO computes
        // it; the second branch is the mirror case. Otherwise the target stays empty and nothing
        // is muted.
        const auto& oldItems = move->getItems();
        const auto& newItems = move->getNewItems();
        boost::filesystem::path target;
        std::shared_ptr<qx::dao::IBusinessObject> used;
        if (const auto lazy = std::dynamic_pointer_cast<Lazy>(newItems.host)) {
            if (oldItems.device && !newItems.device) {
                used = newItems.host;
                target = m_daos.device->computeTargetPathForCreateItem(used);
            }
        } else if (std::dynamic_pointer_cast<Lazy>(newItems.device)) {
            if (oldItems.host && !newItems.host) {
                used = newItems.device;
                target = m_daos.host->computeTargetPathForCreateItem(used);
            }
        }
        if (!target.empty()) {
            suspensions.emplace_back(target, DiskEventsObserver::RENAME);
            if (std::dynamic_pointer_cast<qx::filedao::File>(used))
                suspensions.emplace_back(target, DiskEventsObserver::MODIFY);
        }
    }
    if (m_monitor)
        for (const auto& s : suspensions)
            m_monitor->suspend(s.first, s.second);
    m_action->execute();
}

} // namespace live
} // namespace qx
