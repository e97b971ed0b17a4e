#pragma once
// Calls its callback for every event it is told of (the event itself is not
// looked at): the application hears the start and the end of its manual
// backup through two of them. Runs on the notifying thread (the run's worker).

#include "events/IEvent.h"
#include "events/IObserver.h"

#include <functional>
#include <memory>

namespace qx {
namespace app {

class BackupObserver : public events::IObserver<events::IEvent> {
  public:
    explicit BackupObserver(std::function<void()> callback) : m_callback(std::move(callback)) {}

    void notify(std::shared_ptr<events::IEvent>) override
    {
        if (m_callback)
            m_callback();
    }

  private:
    std::function<void()> m_callback;
};

} // namespace app
} // namespace qx
