#pragma once
// "copy_prepare": a restore starts walking its items. Only its type.

#include "events/BasicEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class CopyPrepareEvent : public BasicEvent {
  public:
    CopyPrepareEvent() : BasicEvent("copy_prepare") {}
};

} // namespace basicfs
} // namespace events
} // namespace qx
