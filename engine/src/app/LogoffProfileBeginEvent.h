#pragma once
// "logoff_begin_event": the log-off of the current profile has begun. No
// content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class LogoffProfileBeginEvent : public events::BasicEvent {
  public:
    LogoffProfileBeginEvent() : BasicEvent("logoff_begin_event") {}
};

} // namespace app
} // namespace qx
