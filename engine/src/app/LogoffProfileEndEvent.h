#pragma once
// "logoff_end_event": the log-off of the current profile has ended (after
// a running online backup has stopped). No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class LogoffProfileEndEvent : public events::BasicEvent {
  public:
    LogoffProfileEndEvent() : BasicEvent("logoff_end_event") {}
};

} // namespace app
} // namespace qx
