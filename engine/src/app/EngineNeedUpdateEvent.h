#pragma once
// "engine_need_update": a profile file of a version this engine cannot read.
// No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class EngineNeedUpdateEvent : public events::BasicEvent {
  public:
    EngineNeedUpdateEvent() : BasicEvent("engine_need_update") {}
};

} // namespace app
} // namespace qx
