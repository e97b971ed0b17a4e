#pragma once
// "sync_item": the event of one item of a backup run (see
// AbstractSyncItemEvent for its content).

#include "engine/AbstractSyncItemEvent.h"

namespace qx {
namespace engine {

class SyncItemEvent : public AbstractSyncItemEvent {
  public:
    SyncItemEvent(const std::string& id, Status status, const std::string& uri)
        : AbstractSyncItemEvent("sync_item", id, status, uri)
    {
    }
    SyncItemEvent(const std::string& id, Status status, const std::string& uri, const KnownSize& size)
        : AbstractSyncItemEvent("sync_item", id, status, uri, size)
    {
    }
    SyncItemEvent(const std::string& id, Status status, const std::string& uri, const std::string& deviceId)
        : AbstractSyncItemEvent("sync_item", id, status, uri, deviceId)
    {
    }
};

} // namespace engine
} // namespace qx
