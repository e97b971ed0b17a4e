#pragma once
// "presync_end": the merge and the making of the actions have ended. No content besides its type.

#include "events/BasicEvent.h"

namespace qx {
namespace engine {

class PreSyncEndEvent : public qx::events::BasicEvent {
  public:
    PreSyncEndEvent() : BasicEvent("presync_end") {}
};

} // namespace engine
} // namespace qx
