#pragma once
// "online_pre_sync_begin": an online backup starts comparing the computer with the online storage. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace online {

class OnlinePreSyncBeginEvent : public events::BasicEvent {
  public:
    OnlinePreSyncBeginEvent() : BasicEvent("online_pre_sync_begin") {}
};

} // namespace online
} // namespace qx
