#pragma once
// "size_end": a size estimate is over (finished, stopped or failed). Only
// its type.

#include "events/BasicEvent.h"

namespace qx {
namespace engine {

class SizeEndEvent : public qx::events::BasicEvent {
  public:
    SizeEndEvent() : BasicEvent("size_end") {}
};

} // namespace engine
} // namespace qx
