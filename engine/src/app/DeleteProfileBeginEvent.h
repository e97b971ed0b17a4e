#pragma once
// "deleteprofile_begin": a profile deletion has begun. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class DeleteProfileBeginEvent : public events::BasicEvent {
  public:
    DeleteProfileBeginEvent() : BasicEvent("deleteprofile_begin") {}
};

} // namespace app
} // namespace qx
