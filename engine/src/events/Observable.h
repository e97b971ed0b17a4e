#pragma once
// A producer of objects of type T with a list of observers, notified in
// registration order.
//
// Thread: every operation may be called from any thread. The list is read
// and changed under the observable's own mutex; notifyObservers walks the list
// as it stood under that mutex and calls the observers with no lock held, so an
// observer may push, register or unregister observers, and registration on
// one thread never disturbs a notification running on another. An observer
// removed while a notification is under way may still receive that one.
// The list keeps its observers alive until they are removed.

#include "events/IObserver.h"

#include <algorithm>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>
#include <memory>
#include <vector>

namespace qx {
namespace events {

template <class T> class Observable {
  public:
    using ObserverPtr = std::shared_ptr<IObserver<T>>;

    Observable() = default;
    // A copy starts with no observers.
    Observable(const Observable&) {}
    Observable& operator=(const Observable&) = delete;
    virtual ~Observable() = default;

    // No check for duplicates: an observer added twice is notified twice.
    virtual void addObserver(ObserverPtr observer)
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        auto changed = std::make_shared<List>(m_observers ? *m_observers : List());
        changed->push_back(std::move(observer));
        m_observers = std::move(changed);
    }

    // Removes every entry holding this object; an unknown observer changes
    // nothing.
    virtual void removeObserver(ObserverPtr observer)
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        if (!m_observers)
            return;
        auto changed = std::make_shared<List>(*m_observers);
        changed->erase(std::remove(changed->begin(), changed->end(), observer), changed->end());
        m_observers = std::move(changed);
    }

    // Every observer receives the same object. An exception from an observer
    // leaves this call; the observers after it are not notified.
    virtual void notifyObservers(std::shared_ptr<T> item)
    {
        std::shared_ptr<const List> observers;
        {
            boost::lock_guard<boost::mutex> lock(m_mutex);
            observers = m_observers;
        }
        if (observers)
            for (const ObserverPtr& observer : *observers)
                if (observer)
                    observer->notify(item);
    }

  private:
    typedef std::vector<ObserverPtr> List;

    boost::mutex m_mutex;
    // Never changed once made: a change makes a new list, so a notification
    // takes the list without copying it (events are many, changes few).
    std::shared_ptr<const List> m_observers;
};

} // namespace events
} // namespace qx
