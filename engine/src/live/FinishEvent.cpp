/*
 * A marker that carries no change: isSame goes by dynamic type alone, so an empty pointer is not
 * the same, and merge answers empty, meaning not merged.
 */
#include "live/FinishEvent.h"

FinishEvent::FinishEvent() : qx::live::IDiskEvent(0, qx::live::IDiskEvent::path()) {}

bool FinishEvent::isSame(const std::shared_ptr<qx::live::IDiskEvent>& other) const
{
    return dynamic_cast<const FinishEvent*>(other.get()) != nullptr;
}

std::shared_ptr<qx::live::IDiskEvent> FinishEvent::merge(const std::shared_ptr<qx::live::IDiskEvent>&) const
{
    return std::shared_ptr<qx::live::IDiskEvent>();
}

std::string FinishEvent::toString() const
{
    return "FinishEvent";
}
