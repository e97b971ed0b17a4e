#pragma once
// "delete_info": the progress of a deletion's walk.

#include "events/basicfs/WalkCountEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class DeleteInfoEvent : public WalkCountEvent {
  public:
    explicit DeleteInfoEvent(unsigned long count) : WalkCountEvent("delete_info", count) {}
};

} // namespace basicfs
} // namespace events
} // namespace qx
