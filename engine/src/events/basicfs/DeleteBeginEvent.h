#pragma once
// "delete_begin": the actions of a deletion start running. Only its type.

#include "events/BasicEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class DeleteBeginEvent : public BasicEvent {
  public:
    DeleteBeginEvent() : BasicEvent("delete_begin") {}
};

} // namespace basicfs
} // namespace events
} // namespace qx
