/*
 * Turns the platform stream's reports of changed folders into DiskEventFolder notifications on a
 * thread of its own. run() prepares the settings, opens the stream and starts the thread;
 * operator() then stays in the stream's run(), which hands each batch to deliver(). stop() only
 * signals the stream, while join() also waits and clears m_thread and m_stream, both guarded by
 * m_mutex.
 */
#include "live/FolderDiskWatcher.h"

#include "dbg/Log.h"
#include "live/DiskEventFolder.h"
#include "live/LiveSupport.h"
#include "platform/Env.h"
#include "platform/FileSystemEvents.h"
#include "tools/FileException.h"
#include "tools/Strings.h"
#include "tools/TargetablePathManager.h"

#include <boost/thread/lock_guard.hpp>

#include <exception>

namespace qx {
namespace live {

namespace {

bool isText(const std::string& bytes)
{
    // Only a FileException counts as "not text"; other exceptions pass through to the caller.
    try {
        tools::widenPath(bytes);
        return true;
    } catch (const tools::FileException&) {
        return false;
    }
}

// The path itself when it is valid UTF-8, else its nearest ancestor that is.
std::string nearestText(std::string bytes)
{
    // With BAD standing for invalid bytes, "/docs/BAD/x" is cut to "/docs/BAD", then to "/docs",
    // which is returned. "/BAD" gives "/", and "BAD" without a slash gives an empty string.
    while (!bytes.empty() && !isText(bytes)) {
        const std::string::size_type slash = bytes.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        bytes = slash == 0 ? std::string("/") : bytes.substr(0, slash);
    }
    return bytes;
}

} // namespace

FolderDiskWatcher::FolderDiskWatcher(const std::list<path>& paths) : FolderDiskWatcher(paths, Tuning()) {}

FolderDiskWatcher::FolderDiskWatcher(const std::list<path>& paths, const Tuning& tuning)
    : m_paths(paths), m_tuning(tuning)
{
}

FolderDiskWatcher::~FolderDiskWatcher()
{
    // The thread works through a raw this, so it must have ended before the members are destroyed.
    stop();
    join();
}

void FolderDiskWatcher::addObserver(std::shared_ptr<qx::events::IObserver<IDiskEvent>> observer)
{
    // The qualified name reaches the Observable base's list; unqualified, the call would recurse.
    qx::events::Observable<IDiskEvent>::addObserver(std::move(observer));
}

void FolderDiskWatcher::notifyObservers(std::shared_ptr<IDiskEvent> event)
{
    qx::events::Observable<IDiskEvent>::notifyObservers(std::move(event));
}

void FolderDiskWatcher::run()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    // m_thread stays set even when watching has ended by itself, so run() does nothing until
    // join() has cleared it.
    if (m_thread || !isLiveSupported())
        return;

    platform::EventStreamSettings settings;
    for (const path& p : m_paths)
        settings.roots.push_back(p.native());
    settings.latency = m_tuning.latency;
    settings.retryInterval = m_tuning.retryInterval;
    settings.watching = m_tuning.watching;
    settings.beforeRead = m_tuning.beforeRead;
    // One judge per run: the rule's refused folders are looked at once, not
    // for each of the many folders the walk meets.
    std::function<bool(const std::wstring&)> judge;
    try {
        judge = tools::TargetablePathManager::getInstance()->makeJudge();
    } catch (const std::exception& e) {
        dbg::Log log("FolderDiskWatcher::run");
        log << "No targetable-path rule, every folder is watched: " << e.what();
    }
    // The judge is captured by value, so the function does not depend on run()'s locals. With an
    // empty judge, names that cannot be widened are still refused.
    settings.admit = [judge](const std::string& bytes) {
        try {
            // A name the engine cannot hold is never backed up (widenPath refuses it).
            const std::wstring wide = tools::widenPath(bytes);
            return !judge || judge(wide);
        } catch (const std::exception&) {
            return false; // cannot be judged (unreadable, gone): not watched
        }
    };
    settings.trace = [](const std::string& line) {
        dbg::Log log("FolderDiskWatcher");
        log << line;
    };

    m_stream = std::shared_ptr<platform::EventStream>(platform::Env::fileSystemEvents()->open(settings));
    // The thread gets its own reference and need not read m_stream. Reading that under m_mutex
    // would deadlock with join(), which holds the mutex while it waits.
    const std::shared_ptr<platform::EventStream> stream = m_stream;
    m_thread = std::make_shared<boost::thread>([this, stream] { (*this)(stream); });
}

void FolderDiskWatcher::stop()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (m_stream)
        m_stream->stop();
}

void FolderDiskWatcher::join()
{
    boost::lock_guard<boost::mutex> lock(m_mutex);
    if (!m_thread)
        return;
    // The stream is told to end first; the interrupt then also wakes a thread blocked at a Boost
    // interruption point, for example inside an observer.
    m_stream->stop();
    m_thread->interrupt();
    m_thread->join();
    m_thread.reset();
    m_stream.reset();
}

void FolderDiskWatcher::operator()(std::shared_ptr<platform::EventStream> stream)
{
    dbg::Log log("operator()");
    for (const path& p : m_paths)
        log << "Monitoring " << p.native();
    // thread_interrupted does not derive from std::exception, so it needs its own handler or a
    // normal join would be logged as an unknown exception. The other handlers keep a failure from
    // leaving the thread function, which would terminate the process.
    try {
        log << "Running...";
        stream->run([this](const std::vector<platform::FolderChange>& changes) { deliver(changes); });
    } catch (const boost::thread_interrupted&) {
        // Joined: the normal end.
    } catch (const std::exception& e) {
        log << "Watching ended: " << e.what();
    } catch (...) {
        log << "Watching ended by an unknown exception";
    }
    log << "done";
}

void FolderDiskWatcher::deliver(const std::vector<platform::FolderChange>& changes)
{
    dbg::Log log("myCallback");
    for (const platform::FolderChange& change : changes) {
        const std::string text = nearestText(change.path);
        log << "Detected change in " << text << (change.recursive ? " (recursive)" : "");
        // No valid ancestor was found, so there is no path to report.
        if (text.empty())
            continue;
        try {
            notifyObservers(std::make_shared<DiskEventFolder>(path(text), change.recursive));
        } catch (const boost::thread_interrupted&) {
            // Passed on to operator(), so that join() ends the thread; the catch-all below would
            // swallow the interrupt and go on with the next change.
            throw;
        } catch (const std::exception& e) {
            log << "An observer failed: " << e.what();
        } catch (...) {
            log << "An observer failed";
        }
    }
}

} // namespace live
} // namespace qx
