#pragma once
// An event stream (FileSystemEvents.h) on one inotify instance: a watch on
// every folder below each root, made by a walk that follows no symbolic link
// (IN_DONT_FOLLOW, IN_ONLYDIR; the folder is watched before it is listed, so
// an entry made meanwhile is either listed or reported). The thread that
// runs the stream polls the instance and an eventfd that stop() writes; it
// keeps the maps between watch descriptors and paths, the batch and the
// folders waiting for a retry to itself, so nothing here takes a lock.
//
// A folder moved within the watched trees arrives as a pair of events with
// one cookie; the pair is matched among the events of one drain of the
// queue. A half left unmatched when the queue is empty counts as moved out
// (its watches are removed); if the other half comes later it counts as
// moved in, which walks the subtree again: the same outcome, done twice.
//
// When the kernel's queue overflows (more than max_queued_events waiting)
// the events are lost: the watches are made again by a new walk (existing
// ones are kept, those of folders no longer found are removed) and every
// root is reported recursive.

#include "platform/FileSystemEvents.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

struct inotify_event;

namespace qx {
namespace platform {

class InotifyStream : public EventStream {
  public:
    explicit InotifyStream(const EventStreamSettings& settings);
    ~InotifyStream() override;
    InotifyStream(const InotifyStream&) = delete;
    InotifyStream& operator=(const InotifyStream&) = delete;

    void run(const std::function<void(const std::vector<FolderChange>&)>& report) override;
    void stop() override;

  private:
    typedef std::chrono::steady_clock Clock;

    bool openInstance();
    void closeInstance();
    void walkRoots();
    void rebuild();
    // Watches top and every admitted folder below it; with nameEach, every
    // folder watched is also noted as changed.
    void watchTree(const std::string& top, bool nameEach, std::unordered_set<int>& seen);
    void forget(int wd);
    void dropTree(const std::string& top);
    void moveTree(const std::string& from, const std::string& to);
    void lostRoot(const std::string& root, const char* why);
    void cannotWatch(const std::string& path, const std::string& why);
    void watched(const std::string& path);
    void drain();
    void handle(const inotify_event& event);
    void retry();
    void note(const std::string& path, bool recursive);
    void removeBelow(const std::string& path);
    void deliver(const std::function<void(const std::vector<FolderChange>&)>& report);
    bool admit(const std::string& path) const;
    void trace(const std::string& line) const;

    EventStreamSettings m_settings;
    std::vector<std::string> m_roots;
    std::set<std::string> m_rootSet;
    int m_stopFd = -1;
    int m_fd = -1;
    int m_openError = 0;
    std::atomic<bool> m_stopped{false};

    std::unordered_map<int, std::string> m_pathOf;
    std::map<std::string, int> m_wdOf; // ordered: a subtree is one range

    std::vector<std::string> m_unwatched; // in the order they failed
    std::set<std::string> m_unwatchedSet;
    std::set<std::string> m_traced;
    Clock::time_point m_retryDue;

    std::vector<FolderChange> m_batch;
    std::unordered_map<std::string, std::size_t> m_batchIndex;
    std::size_t m_recursiveInBatch = 0;
    Clock::time_point m_batchDue;

    // Per drain of the queue.
    std::vector<std::pair<std::uint32_t, std::string>> m_movedFrom;
    std::vector<std::string> m_unmounted;
    bool m_overflowed = false;
};

} // namespace platform
} // namespace qx
