#pragma once
// Watches a list of folders (with everything below them) through the
// platform's file-system events (platform::Env::fileSystemEvents) and hands
// a DiskEventFolder to its observers for every folder reported changed:
// recursive when everything below it may have changed too (events were
// lost, a root went away, a folder could not be watched or was moved in).
// Reports are gathered for one latency (3 s) and come one per folder, in the
// order first seen. Folders that the process-wide TargetablePathManager
// refuses are not watched (a root always is). A reported path that is not
// valid UTF-8 is reported as its nearest ancestor that is. On a system that
// cannot watch folders (isLiveSupported false) run() does nothing and the
// watcher never reports.
//
// Threads: run() starts the watcher's thread, which walks the folders,
// watches them and calls the observers; observers are added before run()
// (the list has its own lock, but an observer added later may miss
// reports). stop() ends the thread soon, from any thread and at any moment,
// also while the first walk is under way or before the thread has started
// watching; join() also stops, then waits for the thread and forgets it, so
// a later run() starts afresh. run, stop and join take the watcher's mutex
// (join holds it while it waits); the watcher's thread never takes it. An
// exception from an observer is traced and the next report goes on. An
// observer must not call run, stop or join of the watcher that notifies it.

#include "events/Observable.h"
#include "live/IDiskWatcher.h"

#include <boost/filesystem/path.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace platform {
class EventStream;
struct FolderChange;
} // namespace platform

namespace live {

class FolderDiskWatcher : public IDiskWatcher, public qx::events::Observable<IDiskEvent> {
  public:
    typedef boost::filesystem::path path;

    // How the watcher waits, and two seams for tests (called on the
    // watcher's thread): after every complete walk of the folders, and
    // before every read of the system's queue of events.
    struct Tuning {
        std::chrono::milliseconds latency{3000};
        std::chrono::milliseconds retryInterval{60000}; // folders that could not be watched
        std::function<void()> watching;
        std::function<void()> beforeRead;
    };

    explicit FolderDiskWatcher(const std::list<path>& paths);
    FolderDiskWatcher(const std::list<path>& paths, const Tuning& tuning);
    // stop(), then join().
    ~FolderDiskWatcher() override;

    // Starts the thread unless one exists or the system cannot watch.
    void run() override;
    void stop() override;
    void join() override;
    void addObserver(std::shared_ptr<qx::events::IObserver<IDiskEvent>> observer) override;
    void notifyObservers(std::shared_ptr<IDiskEvent> event) override;

  private:
    void operator()(std::shared_ptr<platform::EventStream> stream);
    void deliver(const std::vector<platform::FolderChange>& changes);

    boost::mutex m_mutex;
    std::shared_ptr<boost::thread> m_thread;
    std::list<path> m_paths;
    // The running stream: what stop() reaches; kept until join().
    std::shared_ptr<platform::EventStream> m_stream;
    Tuning m_tuning;
};

} // namespace live
} // namespace qx
