#pragma once
// "online_backup_item_event": one item of an online backup, written as
// every sync item event is: "id", "deviceId" (only when not empty),
// "status" (its word), "uri", "dataSize" (only when the id names a file of
// one of the engine application's DAOs). Immutable; any thread.

#include "engine/AbstractSyncItemEvent.h"

namespace qx {
namespace online {

class OnlineBackupItemEvent : public engine::AbstractSyncItemEvent {
  public:
    OnlineBackupItemEvent(const std::string& id, Status status, const std::string& uri,
                          const std::string& deviceId = std::string())
        : AbstractSyncItemEvent("online_backup_item_event", id, status, uri, deviceId)
    {
    }
};

} // namespace online
} // namespace qx
