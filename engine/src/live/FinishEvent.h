#pragma once
// The event that wakes the taker of the disk events when live watching
// stops: countdown 0, empty path, never merged. It belongs to no namespace,
// as the live worker and the queue have always named it.

#include "live/IDiskEvent.h"

class FinishEvent : public qx::live::IDiskEvent {
  public:
    FinishEvent();

    // True for any finish event.
    bool isSame(const std::shared_ptr<qx::live::IDiskEvent>& other) const override;
    std::shared_ptr<qx::live::IDiskEvent> merge(const std::shared_ptr<qx::live::IDiskEvent>& newer) const override;
    // "FinishEvent".
    std::string toString() const override;
};
