#pragma once
// "get_children_end": pushed by the engine facade on request. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class GetChildrenEndEvent : public events::BasicEvent {
  public:
    GetChildrenEndEvent() : BasicEvent("get_children_end") {}
};

} // namespace app
} // namespace qx
