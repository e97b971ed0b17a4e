#pragma once
// "engine_starting": the engine's application has begun to start. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class EngineStartingEvent : public events::BasicEvent {
  public:
    EngineStartingEvent() : BasicEvent("engine_starting") {}
};

} // namespace app
} // namespace qx
