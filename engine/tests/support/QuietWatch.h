#pragma once
// A volume watch that hears nothing until it is stopped: for tests that
// inject a fixed list of volumes and must not see the machine's own changes.

#include "platform/Volumes.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace qx {
namespace test {

class QuietWatch : public qx::platform::VolumeWatch {
  public:
    void run(const std::function<void(const qx::platform::VolumeChange&)>&) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_stopped; });
    }
    void stop() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopped = false;
};

} // namespace test
} // namespace qx
