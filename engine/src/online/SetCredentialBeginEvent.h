#pragma once
// "online_set_credential_begin_event": a login with new credentials
// starts. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace online {

class SetCredentialBeginEvent : public events::BasicEvent {
  public:
    SetCredentialBeginEvent() : BasicEvent("online_set_credential_begin_event") {}
};

} // namespace online
} // namespace qx
