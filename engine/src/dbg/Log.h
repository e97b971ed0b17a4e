#pragma once
// The engine's trace: one facility, no levels. A function opens a section
// named after itself with a Log on its stack (QX_LOG_FUNCTION does it in one
// line); the section writes "name(){" when it opens and "} " when it closes,
// also when the function is left by an exception. Inside it,
//     log << "count = " << count;
// writes a free line. Every line carries the time since the trace started,
// one column per thread that has written, and the writing thread's depth as
// dots; lines deeper than getMaxDeepness() are dropped. Durations are summed
// per section name (dumpDurations writes the table).
//
// The trace is off unless "__LOG__/log_FS.txt" already exists under the
// working directory the process had when its first section opened. While it
// is off, a section opening looks for that file at most once a second (a
// file created while the program runs turns the trace on within about a
// second), so a section or a line then costs a load of the switch and a
// reading of the coarse clock: no lock, no allocation. It never creates that
// folder or file. The file is opened without following a
// symbolic link and is used only when it is a regular file owned by the
// effective user; it is emptied when first opened. Once the process's static
// clean-up has begun, or keepOff was called, the trace stays off.
//
// Secrets never go into a line: append qx::dbg::redacted(value) instead
// (Redacted.h).
//
// Threads: any thread may open sections and write lines; a section opens and
// closes on one thread, in nested order. Lines of different threads never mix:
// a line holds the process-wide trace mutex from its creation until it is
// written, so a thread holding a line must not trace again (values appended to
// a line are computed without tracing). Nothing here throws.

#include "dbg/LogLine.h"
#include "dbg/Redacted.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/function.hpp>
#include <memory>

#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

// Opens a trace section named after the enclosing function, held in `var`.
#define QX_LOG_FUNCTION(var) ::qx::dbg::Log var(__func__)

// Writes the thread-exit lines and frees the thread's column. Registered with
// boost::this_thread::at_thread_exit for every thread that traced.
void threadExit();

namespace qx {
namespace dbg {

class Log {
  public:
    explicit Log(const std::string& name);
    explicit Log(const char* name);
    ~Log();

    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Makes `stream` (not owned) the output and switches the trace on, or off
    // with null. After null the next section opening looks for the file again
    // and, when present, opens it afresh (emptying it).
    static void setOutput(std::ostream* stream);
    // The next section opening looks for the file, however recently it was
    // looked for.
    static void lookForFileNow();
    // Switches the trace off for the rest of the process: the file is closed
    // (when it was open) and never looked for, opened or emptied again. For
    // a process that only asks another one, which may be tracing into the
    // same file, to stop. Only resetForTesting undoes it.
    static void keepOff();
    static void setMaxDeepness(std::uint32_t depth);
    static std::uint32_t getMaxDeepness();
    // Writes one row per section name, longest total first: name, count,
    // average and total duration. Does nothing while the trace is off.
    static void dumpDurations();

    // Elapsed-time text: "HH:MM:SS" and ".ffffff" only when the sub-second
    // part is not zero; a negative duration starts with "-".
    static std::string elapsedText(const boost::posix_time::time_duration& duration);

    // For tests: forgets everything (output, opened file, start time, columns,
    // totals, every thread's depth), then looks for the file under `folder`
    // instead of the initial working directory and reads time from `clock`
    // (empty: the local wall clock).
    static void resetForTesting(
        const boost::filesystem::path& folder,
        boost::function<boost::posix_time::ptime()> clock = boost::function<boost::posix_time::ptime()>());

    static std::atomic<bool> enabled_;
    static const std::wstring LOGFILE;

  private:
    // Whether a section opening must go on: the trace is on, or it is time
    // to look for its file.
    static bool worthOpening();
    void open();

    std::string m_name;
    bool m_opened = false; // raised the depth and pushed a start time
    std::uint64_t m_generation = 0;
};

typedef std::shared_ptr<LogLine> LogLinePtr;

namespace detail {

template <class T> void append(std::ostream& stream, const T& value)
{
    stream << value;
}
void append(std::ostream& stream, const char* text);
void append(std::ostream& stream, char* text);
void append(std::ostream& stream, const wchar_t* text);
void append(std::ostream& stream, wchar_t* text);
void append(std::ostream& stream, const std::wstring& text);
void append(std::ostream& stream, const Redacted&);

} // namespace detail

inline LogLinePtr operator<<(const LogLinePtr& line, const std::wstring& text)
{
    if (line && line->active()) {
        try {
            detail::append(line->stream(), text);
        } catch (...) {
            line->stream().setstate(std::ios::badbit);
        }
    }
    return line;
}

template <class T> LogLinePtr operator<<(const LogLinePtr& line, const T& value)
{
    if (line && line->active()) {
        try {
            detail::append(line->stream(), value);
        } catch (...) {
            line->stream().setstate(std::ios::badbit);
        }
    }
    return line;
}

// Starts a free line at the calling thread's current depth, whichever
// section is given.
template <class T> LogLinePtr operator<<(const Log&, const T& value)
{
    LogLinePtr line;
    if (!Log::enabled_.load(std::memory_order_relaxed))
        return line;
    try {
        line = std::make_shared<LogLine>();
    } catch (...) {
        return line;
    }
    return line << value;
}

} // namespace dbg
} // namespace qx
