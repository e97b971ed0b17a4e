#include "dbg/Log.h"

#include "dbg/Row.h"
#include "dbg/TraceState.h"
#include "tools/Strings.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/stream.hpp>

#include <algorithm>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace qx {
namespace dbg {

namespace {

const char* const LOG_FOLDER = "__LOG__";
const char* const LOG_FILE = "log_FS.txt";
// Exactly one column wide.
const char* const THREAD_EXIT_BANNER = "\\________ THREAD EXIT _______/";

typedef std::pair<std::string, std::pair<std::uint32_t, std::int64_t>> Total;

struct ByDuration {
    bool operator()(const Total& a, const Total& b) const { return a.second.second > b.second.second; }
};

class FdCloser {
  public:
    explicit FdCloser(int fd) : m_fd(fd) {}
    ~FdCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd;
};

// The trace file, opened without following a link at either the folder or
// the file, and only when it is a regular file of the effective user: a link
// or someone else's file placed there must not be emptied or written. A file
// that is refused gives a failed stream, so the trace is on and writes
// nothing, as for a file that cannot be opened.
std::shared_ptr<std::ostream> openTraceFile(const boost::filesystem::path& folder)
{
    std::shared_ptr<std::ostream> failed = std::make_shared<std::ostream>(nullptr);
    FdCloser dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return failed;
    FdCloser logDir(::openat(dir.get(), LOG_FOLDER, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (logDir.get() < 0)
        return failed;
    // Non-blocking so that a pipe placed there cannot hang the engine.
    FdCloser file(
        ::openat(logDir.get(), LOG_FILE, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0)
        return failed;
    struct stat info;
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return failed;
    if (::ftruncate(file.get(), 0) != 0)
        return failed;
    typedef boost::iostreams::stream<boost::iostreams::file_descriptor_sink> FileStream;
    return std::make_shared<FileStream>(file.release(), boost::iostreams::close_handle);
}

bool traceFileExists(const boost::filesystem::path& folder)
{
    boost::system::error_code ec;
    const boost::filesystem::file_status status =
        boost::filesystem::symlink_status(folder / LOG_FOLDER / LOG_FILE, ec);
    return !ec && boost::filesystem::exists(status);
}

// When the trace is off, the coarse monotonic time (nanoseconds) before
// which no section looks for the file again; 0: look at the next opening.
std::atomic<std::int64_t> nextLook{0};
const std::int64_t kLookInterval = 1000000000;

// Sets the stop flag when the engine library's static objects are destroyed;
// from then on the trace stays off and the file is closed.
struct StopAtExit {
    ~StopAtExit() { Log::keepOff(); }
};
StopAtExit stopAtExit;

} // namespace

std::atomic<bool> Log::enabled_{false};
const std::wstring Log::LOGFILE = L"log_FS.txt";

namespace {

std::int64_t coarseNow()
{
    struct timespec now;
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        return 0;
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

bool Log::worthOpening()
{
    if (enabled_.load(std::memory_order_relaxed))
        return true;
    const std::int64_t due = nextLook.load(std::memory_order_relaxed);
    return due == 0 || coarseNow() >= due;
}

void Log::lookForFileNow()
{
    nextLook = 0;
}

void Log::keepOff()
{
    try {
        TraceState& st = traceState();
        st.stopped = true;
        // No section comes as far as the lock again.
        nextLook = std::numeric_limits<std::int64_t>::max();
        boost::lock_guard<boost::mutex> lock(st.mutex);
        enabled_ = false;
        st.output = nullptr;
        st.file.reset();
    } catch (...) {
    }
}

Log::Log(const std::string& name)
{
    if (!worthOpening())
        return;
    const ErrnoKeeper keepErrno;
    try {
        m_name = name;
    } catch (...) {
        return;
    }
    open();
}

Log::Log(const char* name)
{
    if (!worthOpening())
        return;
    const ErrnoKeeper keepErrno;
    try {
        m_name = name ? name : "";
    } catch (...) {
        return;
    }
    open();
}

void Log::open()
{
    try {
        TraceState& st = traceState();
        if (st.stopped) {
            boost::lock_guard<boost::mutex> lock(st.mutex);
            enabled_ = false;
            st.output = nullptr;
            return;
        }
        {
            boost::lock_guard<boost::mutex> lock(st.mutex);
            if (!enabled_) {
                if (!st.initialFolder)
                    st.initialFolder = boost::filesystem::initial_path();
                if (!traceFileExists(*st.initialFolder)) {
                    nextLook = std::max<std::int64_t>(coarseNow() + kLookInterval, 1);
                    return;
                }
                enabled_ = true;
                if (!st.output) {
                    st.file = openTraceFile(*st.initialFolder);
                    st.output = st.file.get();
                }
            }
            if (!st.start)
                st.start = st.now();
        }
        ThreadTrace& thread = st.threadTrace();
        if (m_name.empty())
            return;
        {
            LogLine line;
            if (m_name != THREAD_EXIT_BANNER && line.active())
                line.stream() << m_name << "(){";
            thread.starts.push_back(line.time());
        }
        ++thread.depth;
        m_opened = true;
        m_generation = thread.generation;
    } catch (...) {
    }
}

Log::~Log()
{
    const ErrnoKeeper keepErrno;
    // A section that did not raise the depth (trace off or stopped when it
    // opened, empty name) must not lower it, even if the trace came on since.
    // One that did always restores it, even if the trace went off since.
    if (!m_opened)
        return;
    try {
        TraceState& st = traceState();
        ThreadTrace* thread = st.currentThreadTrace();
        if (!thread || thread->generation != m_generation)
            return;
        if (thread->depth > 0)
            --thread->depth;
        boost::posix_time::ptime started;
        if (!thread->starts.empty()) {
            started = thread->starts.back();
            thread->starts.pop_back();
        }
        if (!enabled_)
            return;
        LogLine line;
        if (!line.active())
            return;
        boost::posix_time::time_duration duration(0, 0, 0);
        if (!started.is_special() && !line.time().is_special())
            duration = line.time() - started;
        line.addDuration(m_name, duration);
        if (m_name == THREAD_EXIT_BANNER) {
            line.stream() << m_name;
            line.freeSlot();
        } else {
            line.stream() << "} ";
        }
    } catch (...) {
    }
}

void Log::setOutput(std::ostream* stream)
{
    try {
        TraceState& st = traceState();
        boost::lock_guard<boost::mutex> lock(st.mutex);
        st.output = stream;
        enabled_ = stream != nullptr;
        nextLook = 0;
    } catch (...) {
    }
}

void Log::setMaxDeepness(std::uint32_t depth)
{
    traceState().maxDepth = depth;
}

std::uint32_t Log::getMaxDeepness()
{
    return traceState().maxDepth;
}

void Log::dumpDurations()
{
    if (!enabled_)
        return;
    try {
        TraceState& st = traceState();
        boost::lock_guard<boost::mutex> lock(st.mutex);
        if (!st.output)
            return;
        std::vector<Total> rows(st.totals.begin(), st.totals.end());
        std::stable_sort(rows.begin(), rows.end(), ByDuration());
        for (const Total& row : rows) {
            const std::uint32_t count = row.second.first;
            const std::int64_t sum = row.second.second;
            std::ostringstream text;
            {
                Row cell(text, 40, ": ", ' ');
                text << row.first;
            }
            {
                Row cell(text, 6, " * ", ' ');
                text << count;
            }
            {
                Row cell(text, 15, " = ", ' ');
                text << elapsedText(boost::posix_time::microseconds(count ? sum / count : 0));
            }
            text << elapsedText(boost::posix_time::microseconds(sum)) << '\n';
            const std::string bytes = text.str();
            st.output->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            st.output->flush();
        }
    } catch (...) {
    }
}

std::string Log::elapsedText(const boost::posix_time::time_duration& duration)
{
    return boost::posix_time::to_simple_string(duration);
}

void Log::resetForTesting(const boost::filesystem::path& folder,
                          boost::function<boost::posix_time::ptime()> clock)
{
    TraceState& st = traceState();
    boost::lock_guard<boost::mutex> lock(st.mutex);
    enabled_ = false;
    st.stopped = false;
    st.maxDepth = 100;
    st.output = nullptr;
    st.file.reset();
    st.start.reset();
    st.slots.clear();
    st.totals.clear();
    st.initialFolder = folder;
    st.clock = clock;
    ++st.generation;
    nextLook = 0;
}

namespace detail {

void append(std::ostream& stream, const char* text)
{
    if (!text)
        stream.setstate(std::ios::badbit);
    else
        stream << text;
}

void append(std::ostream& stream, char* text)
{
    append(stream, static_cast<const char*>(text));
}

void append(std::ostream& stream, const wchar_t* text)
{
    if (!text)
        stream.setstate(std::ios::badbit);
    else
        append(stream, std::wstring(text));
}

void append(std::ostream& stream, wchar_t* text)
{
    append(stream, static_cast<const wchar_t*>(text));
}

void append(std::ostream& stream, const std::wstring& text)
{
    stream << tools::narrow(text);
}

void append(std::ostream& stream, const Redacted&)
{
    stream << Redacted::text();
}

} // namespace detail

} // namespace dbg
} // namespace qx

void threadExit()
{
    qx::dbg::noteThreadExitHookRan();
    qx::dbg::Log banner(qx::dbg::THREAD_EXIT_BANNER);
}
