#pragma once
// "sync_begin": the actions of a run begin. No content besides its type.

#include "events/BasicEvent.h"

namespace qx {
namespace engine {

class SyncBeginEvent : public qx::events::BasicEvent {
  public:
    SyncBeginEvent() : BasicEvent("sync_begin") {}
};

} // namespace engine
} // namespace qx
