#pragma once
// "online_drop_begin": an upload of dropped items starts. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace online {

class OnlineDropBeginEvent : public events::BasicEvent {
  public:
    OnlineDropBeginEvent() : BasicEvent("online_drop_begin") {}
};

} // namespace online
} // namespace qx
