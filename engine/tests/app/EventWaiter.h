#pragma once
// Counts the events pushed into a queue by type and lets a test wait, for a
// bounded time, until one has come.

#include "events/EventQueue.h"
#include "events/IObserver.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace qxtest {

class EventWaiter : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    static std::shared_ptr<EventWaiter> on(qx::events::EventQueue& queue)
    {
        auto waiter = std::make_shared<EventWaiter>();
        queue.addObserver(waiter);
        return waiter;
    }
    void notify(std::shared_ptr<qx::events::EventQueueMsg> item) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counts[item->getEvent()->getType()];
        m_changed.notify_all();
    }
    // True once `count` events of the type have come; false after 10 s.
    bool waitFor(const std::string& type, int count = 1)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_counts[type] >= count; });
    }
    int count(const std::string& type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts[type];
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, int> m_counts;
};

} // namespace qxtest
