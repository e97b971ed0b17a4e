/*
 * Runs a thread that alternates between waiting for a tick and calling the callback, until it is
 * interrupted or an exception ends it.
 */
#include "live/DiskEventTimer.h"

#include "dbg/Log.h"
#include "tools/TimeTools.h"

#include <boost/thread/lock_guard.hpp>

#include <exception>

namespace qx {
namespace live {

DiskEventTimer::DiskEventTimer(Callback callback, TickSource ticks)
    : m_callback(std::move(callback)), m_ticks(std::move(ticks))
{
    if (!m_ticks)
        m_ticks = [] { qx::tools::sleep(kTickMilliseconds); };
}

DiskEventTimer::~DiskEventTimer()
{
    // The thread uses this object's members, so it must have ended before they are destroyed.
    stop();
    join();
}

void DiskEventTimer::run()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_thread)
        m_thread = std::make_shared<boost::thread>([this] { loop(); });
}

void DiskEventTimer::stop()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (m_thread)
        m_thread->interrupt();
}

void DiskEventTimer::join()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_thread)
        return;
    // The mutex is held during the wait, so stop() has to come first: a later one would block
    // until the thread ends.
    m_thread->join();
    m_thread.reset();
}

void DiskEventTimer::loop()
{
    try {
        for (;;) {
            m_ticks();
            // Catches an interruption that came while the tick source was returning, so that the
            // callback is not called once more.
            boost::this_thread::interruption_point();
            if (m_callback)
                m_callback();
        }
    } catch (const boost::thread_interrupted&) {
        // Stopped: the normal end.
    } catch (const std::exception& e) {
        // The thread is over but m_thread stays set, so run() starts no other until join() has
        // cleared it.
        QX_LOG_FUNCTION(log);
        log << "Disk event ticks ended: " << e.what();
    } catch (...) {
        QX_LOG_FUNCTION(log);
        log << "Disk event ticks ended by an unknown exception";
    }
}

} // namespace live
} // namespace qx
