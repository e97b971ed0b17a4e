/*
 * Adds up the files and bytes that a DAO's walk yields after filtering, and reports the totals as
 * events while it goes. The DAO writes each item into an XML element, which is turned into a
 * string map and tested by the rule's filters before it counts. A guard object brackets the run
 * with its first and last event. A stop from another thread reaches the loop through a flag under
 * a mutex, and through the DAO itself.
 */
#include "engine/SizeEstimatorAction.h"

#include "dbg/Log.h"
#include "engine/SizeEndEvent.h"
#include "engine/SizeInfoEvent.h"
#include "options/IFilter.h"
#include "options/SyncRule.h"
#include "tools/TiXmlTools.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/thread.hpp>
#include <tinyxml.h>

namespace {

// "size_estimate" 0/0 when made, "size_end" when destroyed: every run
// reports a zero estimate first and its end last, however it leaves.
class EventGuard {
  public:
    explicit EventGuard(std::shared_ptr<qx::events::EventQueue> queue) : m_queue(std::move(queue))
    {
        m_queue->push(std::make_shared<qx::engine::SizeInfoEvent>(0, 0), false);
    }
    ~EventGuard()
    {
        // Destructors are noexcept by default, so an error leaving this one would terminate the
        // program, even with no other error under way.
        try {
            m_queue->push(std::make_shared<qx::engine::SizeEndEvent>(), false);
        } catch (...) {
            // A host callback that fails: the end cannot be told.
        }
    }
    EventGuard(const EventGuard&) = delete;
    EventGuard& operator=(const EventGuard&) = delete;

  private:
    std::shared_ptr<qx::events::EventQueue> m_queue;
};

// The whole text as an unsigned decimal number.
bool parseSize(const std::wstring& text, std::uint64_t& value)
{
    if (text.empty() || text.size() > 20)
        return false;
    std::uint64_t result = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - L'0');
        // Tested before multiplying, so the result cannot wrap: after 1844674407370955161 a 5
        // still fits (the largest 64-bit value) and a 6 is refused, leaving value untouched.
        if (result > (UINT64_MAX - digit) / 10)
            return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

} // namespace

namespace qx {
namespace engine {

SizeEstimatorAction::SizeEstimatorAction(std::shared_ptr<qx::events::EventQueue> events,
                                         std::shared_ptr<qx::dao::IDao> walked)
    : AbstractEngine(std::move(events)), dao(std::move(walked))
{
}

SizeEstimatorAction::~SizeEstimatorAction() = default;

void SizeEstimatorAction::execute()
{
    QX_LOG_FUNCTION(log);
    // A stop that came before the run (the worker had taken the action off
    // its queue already) holds: the run counts nothing.
    size = 0;
    count = 0;
    // Made before the rule is read, so an error there still sends the end event.
    EventGuard guard(eventQueue);
    qx::options::SyncRule::Filters filters;
    // Without a rule the list stays empty, and each item with a size counts.
    if (const std::shared_ptr<const qx::options::SyncRule> rule = dao->getSyncRule())
        filters = rule->getFilters();
    for (qx::dao::DaoIterator it = dao->begin(); it != dao->end() && !isStopped(); ++it) {
        qx::options::FilterProperties properties;
        try {
            TiXmlElement element("properties");
            dao->save((*it)->getId(), element);
            properties = qx::tools::TiXmlTools::getStringMapFromXML(&element);
        } catch (...) {
            continue;
        }
        const auto sizeEntry = properties.find(L"size");
        if (sizeEntry == properties.end())
            continue;
        bool passes = true;
        for (const std::shared_ptr<qx::options::IFilter>& filter : filters)
            if (!filter->matches(properties)) {
                passes = false;
                break;
            }
        if (!passes)
            continue;
        ++count;
        std::uint64_t bytes = 0;
        // The file is already counted; its count shows in the next totals pushed.
        if (!parseSize(sizeEntry->second, bytes))
            continue;
        size += bytes;
        eventQueue->pushAndReplaceLast(std::make_shared<SizeInfoEvent>(size, count));
        boost::this_thread::yield();
    }
    log << "size_" << " = " << size;
    log << "count_" << " = " << count;
}

void SizeEstimatorAction::stop()
{
    boost::lock_guard<boost::mutex> lock(mutex);
    stopped = true;
    dao->stop();
    dao->interrupt();
}

bool SizeEstimatorAction::isStopped() const
{
    // Waits while stop holds the mutex, so a walk that sees the flag set finds the DAO already
    // stopped and interrupted.
    boost::lock_guard<boost::mutex> lock(mutex);
    return stopped;
}

} // namespace engine
} // namespace qx
