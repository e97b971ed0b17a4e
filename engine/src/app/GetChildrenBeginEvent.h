#pragma once
// "get_children_begin": pushed by the engine facade on request. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class GetChildrenBeginEvent : public events::BasicEvent {
  public:
    GetChildrenBeginEvent() : BasicEvent("get_children_begin") {}
};

} // namespace app
} // namespace qx
