#pragma once
// "online_pre_sync_end": the comparison is over; the item actions are queued. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace online {

class OnlinePreSyncEndEvent : public events::BasicEvent {
  public:
    OnlinePreSyncEndEvent() : BasicEvent("online_pre_sync_end") {}
};

} // namespace online
} // namespace qx
