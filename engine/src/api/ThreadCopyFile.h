#pragma once
// The copy that qxBackup_ThreadCopyFile runs on a thread of its own, and the
// threads still running such copies.
//
// ThreadCopyFile (source, destination, event queue): its call operator is
// the thread's whole work. It waits 500 ms and copies with
// FileSystemTools::copy_file. A failure is pushed as an "exception" event on
// the event queue it holds (shared, so the queue lives as long as the copy);
// a success sends nothing. A thread interrupted while it waits (the engine
// torn down, the library unloaded) drops its copy; a copy that has begun
// runs to its end. The export's probe file is gone before the thread starts
// (it was made exclusively and removed at once), so the thread removes
// nothing by name: a file that appeared there since is somebody else's.
//
// CopyThreads: start() runs a copy on a new thread and keeps the thread;
// joinAll() interrupts every kept thread and waits for it. The export's
// caller joins them at tear-down; the registry's own destruction (library
// unload, process end) joins what is left.
//
// Threads: start and joinAll from any thread (one mutex guards the list,
// never held while a thread is joined).

#include <boost/thread/thread.hpp>

#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}
namespace api {

class ThreadCopyFile {
  public:
    ThreadCopyFile(std::wstring source, std::wstring destination, std::shared_ptr<events::EventQueue> events);
    void operator()() const;

  private:
    void report(const std::exception* failure) const;

    std::wstring m_source;
    std::wstring m_destination;
    std::shared_ptr<events::EventQueue> m_events;
};

class CopyThreads {
  public:
    static void start(const ThreadCopyFile& copy);
    static void joinAll();

  private:
    CopyThreads() = default;
    ~CopyThreads();
    static CopyThreads& instance();
    void join();

    std::mutex m_mutex;
    std::list<std::unique_ptr<boost::thread>> m_threads;
};

} // namespace api
} // namespace qx
