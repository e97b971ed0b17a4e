#pragma once
// "unplugged_device": the backup device went away. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class UnplugDeviceEvent : public events::BasicEvent {
  public:
    UnplugDeviceEvent() : BasicEvent("unplugged_device") {}
};

} // namespace app
} // namespace qx
