#pragma once
// Helpers of the live tests: a tick source that the test drives, and an
// observer that records the folder events it is handed. Every wait is
// bounded.

#include "events/IObserver.h"
#include "live/DiskEventFolder.h"
#include "live/DiskEventTimer.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/mutex.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace test {

// Ticks granted one by one. tick() lets the timer through one wait and
// returns once the timer has called back and waits again, so that what the
// callback did is visible; false when that did not happen within the bound.
class ManualTicks {
  public:
    live::DiskEventTimer::TickSource source()
    {
        return [this] {
            boost::unique_lock<boost::mutex> lock(m_mutex);
            m_waiting = true;
            m_changed.notify_all();
            while (m_granted == m_taken)
                m_changed.wait(lock); // an interruption point: stop() ends it
            ++m_taken;
            m_waiting = false;
        };
    }

    bool tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            boost::unique_lock<boost::mutex> lock(m_mutex);
            if (!waitFor(lock, [&] { return m_waiting && m_granted == m_taken; }))
                return false;
            ++m_granted;
            m_changed.notify_all();
            if (!waitFor(lock, [&] { return m_waiting && m_granted == m_taken; }))
                return false;
        }
        return true;
    }

  private:
    template <class Pred> bool waitFor(boost::unique_lock<boost::mutex>& lock, Pred pred)
    {
        return m_changed.wait_for(lock, boost::chrono::seconds(30), pred);
    }

    boost::mutex m_mutex;
    boost::condition_variable m_changed;
    bool m_waiting = false;
    unsigned long m_granted = 0;
    unsigned long m_taken = 0;
};

// Records every folder event as "path" or "path (recursive)".
class FolderLog : public events::IObserver<live::IDiskEvent> {
  public:
    void notify(std::shared_ptr<live::IDiskEvent> event) override
    {
        const live::DiskEventFolder* folder = dynamic_cast<const live::DiskEventFolder*>(event.get());
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_seen.push_back(folder ? folder->getPath().native() + (folder->isRecursive() ? " (recursive)" : "")
                                : "not a folder event: " + event->toString());
        m_changed.notify_all();
    }

    std::vector<std::string> seen() const
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        return m_seen;
    }

    // Waits until the records satisfy pred (bounded); answers whether they did.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
                 std::chrono::seconds bound = std::chrono::seconds(20)) const
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, boost::chrono::seconds(bound.count()), [&] { return pred(m_seen); });
    }

    // Waits until one record equals text.
    bool waitForEntry(const std::string& text, std::chrono::seconds bound = std::chrono::seconds(20)) const
    {
        return waitFor(
            [&](const std::vector<std::string>& seen) {
                for (const std::string& s : seen)
                    if (s == text)
                        return true;
                return false;
            },
            bound);
    }

    void clear()
    {
        boost::lock_guard<boost::mutex> lock(m_mutex);
        m_seen.clear();
    }

  private:
    mutable boost::mutex m_mutex;
    mutable boost::condition_variable m_changed;
    std::vector<std::string> m_seen;
};

} // namespace test
} // namespace qx
