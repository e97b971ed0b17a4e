#pragma once
// The engine facade's plain device events, without content:
// "unplugged_device" when its backup device went away, "replugged_device"
// when it came back, "unwritable_device" (kept for the GUI, which knows the
// type; the engine sends it nowhere).

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class UnplugDeviceEvent : public events::BasicEvent {
  public:
    UnplugDeviceEvent() : BasicEvent("unplugged_device") {}
};

class PlugDeviceEvent : public events::BasicEvent {
  public:
    PlugDeviceEvent() : BasicEvent("replugged_device") {}
};

class UnwritableDeviceEvent : public events::BasicEvent {
  public:
    UnwritableDeviceEvent() : BasicEvent("unwritable_device") {}
};

} // namespace app
} // namespace qx
