#pragma once
// The order of the pending disk events: the smaller countdown first. Used
// with a stable sort, so events of equal countdown keep their order.

#include "live/IDiskEvent.h"

namespace qx {
namespace live {

struct ByPriority {
    bool operator()(const std::shared_ptr<IDiskEvent>& a, const std::shared_ptr<IDiskEvent>& b) const
    {
        return a->getCountdown() < b->getCountdown();
    }
};

} // namespace live
} // namespace qx
