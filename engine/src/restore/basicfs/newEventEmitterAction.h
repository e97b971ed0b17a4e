#pragma once
// A new emitter of a new event of class E over a copy of the observers (the
// restore's and the deletion's begin and end emitters).

#include "actions/EventEmitterAction.h"

#include <list>
#include <memory>

namespace qx {
namespace restore {
namespace basicfs {

template <class E>
std::shared_ptr<qx::actions::EventEmitterAction>
newEventEmitterAction(const std::list<qx::actions::EventEmitterAction::ObserverPtr>& observers)
{
    return std::make_shared<qx::actions::EventEmitterAction>(observers, std::make_shared<E>());
}

} // namespace basicfs
} // namespace restore
} // namespace qx
