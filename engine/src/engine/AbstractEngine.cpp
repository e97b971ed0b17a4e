/*
 * Keeps the stop flag behind one mutex, so that a reader, a stop and a guarded step exclude one
 * another.
 */
#include "engine/AbstractEngine.h"

#include <boost/thread/lock_guard.hpp>

namespace qx {
namespace engine {

AbstractEngine::AbstractEngine(std::shared_ptr<qx::events::EventQueue> queue) : eventQueue(std::move(queue)) {}

AbstractEngine::~AbstractEngine() = default;

void AbstractEngine::stop()
{
    setStopRequested(true);
}

bool AbstractEngine::isStopRequested() const
{
    boost::lock_guard<boost::mutex> lock(m_stopMutex);
    return m_stopRequested;
}

bool AbstractEngine::unlessStopped(const std::function<void()>& step)
{
    boost::lock_guard<boost::mutex> lock(m_stopMutex);
    if (m_stopRequested)
        return false;
    // The lock is held until the step returns or throws, so a stop() from another thread waits for
    // it.
    step();
    return true;
}

void AbstractEngine::setStopRequested(bool requested)
{
    boost::lock_guard<boost::mutex> lock(m_stopMutex);
    m_stopRequested = requested;
}

} // namespace engine
} // namespace qx
