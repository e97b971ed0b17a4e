#pragma once
// How the engine facade hears that the migration at start has finished: it
// calls the callback (the facade announces "engine_started").
//
// Runs on the main worker, with no lock held.

#include "app/MigrationFinishedEvent.h"
#include "events/IObserver.h"

#include <functional>

namespace qx {
namespace app {

class MigrationFinishedObserver : public events::IObserver<MigrationFinishedEvent> {
  public:
    explicit MigrationFinishedObserver(std::function<void()> callback) : m_callback(std::move(callback)) {}

    void notify(std::shared_ptr<MigrationFinishedEvent>) override
    {
        if (m_callback)
            m_callback();
    }

  private:
    std::function<void()> m_callback;
};

} // namespace app
} // namespace qx
