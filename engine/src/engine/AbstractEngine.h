#pragma once
// The stop flag of an engine, guarded by the engine's own mutex (stop and
// isStopRequested may come from any thread), and the event queue it reports
// to. InterruptedException is what a step throws when it notices a stop.

#include "engine/IEngine.h"
#include "events/EventQueue.h"

#include <boost/thread/mutex.hpp>
#include <exception>
#include <functional>
#include <memory>

namespace qx {
namespace engine {

class AbstractEngine : public IEngine {
  public:
    class InterruptedException : public std::exception {
      public:
        const char* what() const noexcept override { return "qx::engine::AbstractEngine::InterruptedException"; }
    };

    explicit AbstractEngine(std::shared_ptr<qx::events::EventQueue> eventQueue);
    ~AbstractEngine() override;

    void stop() override;
    bool isStopRequested() const override;
    void setStopRequested(bool requested);

  protected:
    // Runs the step under the stop flag's mutex unless a stop was requested,
    // and answers whether it ran: a stop either comes after the step or
    // keeps it from running. The step must not call back into the engine.
    bool unlessStopped(const std::function<void()>& step);

    std::shared_ptr<qx::events::EventQueue> eventQueue;

  private:
    mutable boost::mutex m_stopMutex;
    bool m_stopRequested = false;
};

} // namespace engine
} // namespace qx
