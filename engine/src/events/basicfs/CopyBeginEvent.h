#pragma once
// "copy_begin": the actions of a restore start running. Only its type.

#include "events/BasicEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class CopyBeginEvent : public BasicEvent {
  public:
    CopyBeginEvent() : BasicEvent("copy_begin") {}
};

} // namespace basicfs
} // namespace events
} // namespace qx
