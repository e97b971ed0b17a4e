/*
 * Forwards calls to the added engines in order, looping over a copy of the list so that no engine
 * works under the mutex.
 */
#include "engine/CompositeSyncEngine.h"

#include <boost/thread/lock_guard.hpp>
#include <stdexcept>

namespace qx {
namespace engine {

CompositeSyncEngine::CompositeSyncEngine() = default;
CompositeSyncEngine::~CompositeSyncEngine() = default;

std::vector<std::shared_ptr<IEngine>> CompositeSyncEngine::engines() const
{
    // Held through execute instead, this lock would make another thread's stop wait until the run
    // ended.
    boost::lock_guard<boost::mutex> lock(m_mutex);
    return m_engines;
}

void CompositeSyncEngine::execute()
{
    // A stop does not end this loop: engines not yet reached still get their execute, after their
    // stop.
    for (const std::shared_ptr<IEngine>& engine : engines())
        engine->execute();
}

void CompositeSyncEngine::stop()
{
    for (const std::shared_ptr<IEngine>& engine : engines())
        engine->stop();
}

bool CompositeSyncEngine::isStopRequested() const
{
    for (const std::shared_ptr<IEngine>& engine : engines())
        if (engine->isStopRequested())
            return true;
    return false;
}

void CompositeSyncEngine::add(std::shared_ptr<IEngine> engine)
{
    // Refused here because the loops call through each pointer unchecked.
    if (!engine)
        throw std::invalid_argument("CompositeSyncEngine: an empty engine cannot be added");
    boost::lock_guard<boost::mutex> lock(m_mutex);
    m_engines.push_back(std::move(engine));
}

} // namespace engine
} // namespace qx
