/*
 * Runs a short-lived thread that pushes one event onto the shared queue and ends. run creates the
 * thread, and stop, which the destructor calls too, joins it.
 */
#include "system/detail/BrellonButtonDetector.h"

#include "dbg/Log.h"
#include "events/BasicEvent.h"
#include "events/EventQueue.h"
#include "tools/Strings.h"

namespace qx {
namespace system {
namespace detail {

BrellonButtonDetector::BrellonButtonDetector(const std::wstring& device,
                                             std::shared_ptr<events::EventQueue> queue)
    : m_device(device), m_queue(std::move(queue))
{
}

BrellonButtonDetector::~BrellonButtonDetector()
{
    // The thread works on this object: it must be over before the object goes.
    stop();
}

void BrellonButtonDetector::run()
{
    // stop joins the thread but does not clear the pointer, so a run after a stop starts nothing
    // and no second event is pushed.
    if (m_thread)
        return;
    try {
        m_thread = std::make_shared<boost::thread>([this] { (*this)(); });
    } catch (...) {
        // A failed start leaves the pointer null, so stop has nothing to wait for and a later run
        // may try again.
        m_thread.reset();
    }
}

void BrellonButtonDetector::stop()
{
    if (!m_thread)
        return;
    try {
        // Once joined, the thread is no longer joinable, so calling stop before destruction does
        // not join twice.
        if (m_thread->joinable())
            m_thread->join();
    } catch (...) {
    }
}

std::wstring BrellonButtonDetector::searchDevice(const DEVICEGUID_T&) const
{
    return std::wstring();
}

void BrellonButtonDetector::operator()()
{
    try {
        QX_LOG_FUNCTION(log);
        if (m_queue)
            m_queue->push(std::make_shared<events::BasicEvent>("button_not_implemented"), false);
    } catch (...) {
        // The event is simply missing; nothing may leave this thread.
    }
}

void BrellonButtonDetector::dumpEventError(const std::wstring& message)
{
    try {
        QX_LOG_FUNCTION(log);
        log << "CreateFile error: " << message;
        if (m_queue)
            m_queue->push(
                std::make_shared<events::BasicEvent>("button_createfile_error: " + tools::narrow(message)),
                false);
    } catch (...) {
    }
}

} // namespace detail
} // namespace system
} // namespace qx
