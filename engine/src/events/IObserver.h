#pragma once
// A listener for objects of type T handed over by a producer (an Observable
// over T, or an action that emits events). notify runs on the producer's
// thread, never under the producer's locks.

#include <memory>

namespace qx {
namespace events {

template <class T> class IObserver {
  public:
    virtual ~IObserver() = default;
    virtual void notify(std::shared_ptr<T> item) = 0;
};

} // namespace events
} // namespace qx
