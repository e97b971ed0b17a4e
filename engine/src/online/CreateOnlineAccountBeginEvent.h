#pragma once
// "create_online_account_begin_event": an account creation has started. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace online {

class CreateOnlineAccountBeginEvent : public events::BasicEvent {
  public:
    CreateOnlineAccountBeginEvent() : BasicEvent("create_online_account_begin_event") {}
};

} // namespace online
} // namespace qx
