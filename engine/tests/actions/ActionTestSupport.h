#pragma once
// Small tools for the tests of actions and workers: an action made of a
// function, a gate that a test opens, and bounded waits.

#include "actions/IAction.h"
#include "events/IEvent.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <tinyxml.h>
#include <vector>

namespace qx {
namespace test {

class LambdaAction : public qx::actions::IAction {
  public:
    explicit LambdaAction(std::function<void()> body) : m_body(std::move(body)) {}
    void execute() override { m_body(); }

  private:
    std::function<void()> m_body;
};

inline std::shared_ptr<LambdaAction> action(std::function<void()> body)
{
    return std::make_shared<LambdaAction>(std::move(body));
}

// Thread-safe record of what ran, in order.
class Journal {
  public:
    void add(const std::string& entry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(entry);
    }
    std::vector<std::string> entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    std::function<void()> adder(const std::string& entry)
    {
        return [this, entry] { add(entry); };
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// A flag one thread raises and another waits for, with a bound. The wait is
// not an interruption point.
class Gate {
  public:
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    bool wait(std::chrono::seconds bound = std::chrono::seconds(30))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, bound, [this] { return m_open; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::seconds bound = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string xmlOf(const qx::events::IEvent& event)
{
    TiXmlElement element("event");
    event.save(element);
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

} // namespace test
} // namespace qx
