#pragma once
// "replugged_device": the backup device is back (maybe at another mount
// path). No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class PlugDeviceEvent : public events::BasicEvent {
  public:
    PlugDeviceEvent() : BasicEvent("replugged_device") {}
};

} // namespace app
} // namespace qx
