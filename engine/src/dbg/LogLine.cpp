/*
 * Composes a trace line in memory under the trace mutex and writes it out in one piece on
 * destruction. The constructor claims the thread's column, lays out the whole row, then moves back
 * into that column, where the caller's text overwrites the fill.
 */
#include "dbg/LogLine.h"

#include "dbg/Log.h"
#include "dbg/Row.h"
#include "dbg/TraceState.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace qx {
namespace dbg {

namespace {

const unsigned TIME_WIDTH = 15;
const unsigned COLUMN_WIDTH = 30;
const char* const SEPARATOR = "|";

std::size_t takeSlot(std::vector<boost::thread::id>& slots)
{
    const boost::thread::id self = boost::this_thread::get_id();
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == self)
            return i;
    // A freed column holds the default thread id. The search for the thread's own column must
    // finish first, or a thread could take a second one.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i] == boost::thread::id()) {
            slots[i] = self;
            return i;
        }
    slots.push_back(self);
    return slots.size() - 1;
}

} // namespace

LogLine::LogLine() : m_lock(traceState().mutex)
{
    const ErrnoKeeper keepErrno;
    if (!Log::enabled_)
        return;
    try {
        TraceState& st = traceState();
        m_depth = st.threadTrace().depth;
        m_slot = takeSlot(st.slots);
        m_time = st.now();
        if (!st.start)
            st.start = m_time;
        {
            Row cell(m_stream, TIME_WIDTH, SEPARATOR, ' ');
            m_stream << Log::elapsedText(m_time - *st.start);
        }
        for (const boost::thread::id& holder : st.slots)
            Row column(m_stream, COLUMN_WIDTH, SEPARATOR, holder == boost::thread::id() ? '/' : ' ');
        // Slot 2 starts at 15 + 1 + 31 * 2 = 78, past the time cell and two columns with their
        // separators.
        m_stream.seekp(static_cast<std::streamoff>(TIME_WIDTH + 1 + (COLUMN_WIDTH + 1) * m_slot));
        if (m_depth <= st.maxDepth)
            m_stream << std::string(m_depth, '.');
        // Set last, so an exception while composing leaves a line that writes nothing.
        m_active = true;
    } catch (...) {
        m_active = false;
    }
}

LogLine::~LogLine()
{
    const ErrnoKeeper keepErrno;
    try {
        TraceState& st = traceState();
        // Members are destroyed after this body, so m_lock still holds the mutex during the write
        // and flush.
        if (m_active && Log::enabled_ && m_depth <= st.maxDepth && m_stream && st.output) {
            std::string text = m_stream.str();
            text += '\n';
            st.output->write(text.data(), static_cast<std::streamsize>(text.size()));
            st.output->flush();
        }
    } catch (...) {
    }
}

void LogLine::addDuration(const std::string& name, boost::posix_time::time_duration duration)
{
    if (!m_active)
        return;
    std::pair<std::uint32_t, std::int64_t>& total = traceState().totals[name];
    ++total.first;
    total.second += duration.total_microseconds();
}

void LogLine::freeSlot()
{
    if (!m_active)
        return;
    std::vector<boost::thread::id>& slots = traceState().slots;
    if (m_slot < slots.size())
        slots[m_slot] = boost::thread::id();
}

} // namespace dbg
} // namespace qx
