#pragma once
// "delete_end": a deletion has run its actions. Only its type.

#include "events/BasicEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class DeleteEndEvent : public BasicEvent {
  public:
    DeleteEndEvent() : BasicEvent("delete_end") {}
};

} // namespace basicfs
} // namespace events
} // namespace qx
