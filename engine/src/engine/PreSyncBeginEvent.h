#pragma once
// "presync_begin": the merge of a backup run begins. No content besides its type.

#include "events/BasicEvent.h"

namespace qx {
namespace engine {

class PreSyncBeginEvent : public qx::events::BasicEvent {
  public:
    PreSyncBeginEvent() : BasicEvent("presync_begin") {}
};

} // namespace engine
} // namespace qx
