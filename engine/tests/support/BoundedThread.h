#pragma once
// A boost::thread for tests whose end is awaited with a bound, so a test
// that deadlocks fails instead of hanging. When the bound passes, the thread
// is detached and join() answers false.

#include <boost/thread/thread.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace qx {
namespace test {

class BoundedThread {
  public:
    explicit BoundedThread(std::function<void()> body)
    {
        auto done = std::make_shared<std::promise<void>>();
        m_done = done->get_future();
        m_thread = boost::thread([body, done] {
            struct SetOnExit {
                std::promise<void>& p;
                ~SetOnExit() { p.set_value(); }
            } setOnExit{*done};
            body();
        });
    }
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;
    ~BoundedThread() { join(); }

    boost::thread& thread() { return m_thread; }

    // True when the thread has ended within the bound (or had already been
    // joined).
    bool join(std::chrono::seconds bound = std::chrono::seconds(30))
    {
        if (!m_thread.joinable())
            return m_ended;
        if (m_done.wait_for(bound) != std::future_status::ready) {
            m_thread.detach();
            return m_ended = false;
        }
        m_thread.join();
        return m_ended = true;
    }

  private:
    boost::thread m_thread;
    std::future<void> m_done;
    bool m_ended = false;
};

} // namespace test
} // namespace qx
