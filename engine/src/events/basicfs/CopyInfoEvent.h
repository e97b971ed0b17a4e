#pragma once
// "copy_info": the progress of a restore's walk.

#include "events/basicfs/WalkCountEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class CopyInfoEvent : public WalkCountEvent {
  public:
    explicit CopyInfoEvent(unsigned long count) : WalkCountEvent("copy_info", count) {}
};

} // namespace basicfs
} // namespace events
} // namespace qx
