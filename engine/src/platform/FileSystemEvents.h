#pragma once
// Hears changes in folder trees: every folder below a set of roots is
// watched, and what the system reports is handed over in batches, as the
// folders whose content changed. Paths are byte paths as the kernel gives
// them (UTF-8 in practice, but a name need not be valid text).
//
// What a stream reports:
//   - a change of an entry (created, removed, written, attributes, moved)
//     names the folder that holds the entry, not recursive;
//   - a folder created below a watched one is watched with its subtree at
//     once, and every folder of that subtree is named (their entries may
//     have appeared before the watch did); a folder moved in from outside
//     the watched trees is watched likewise and named recursive; one moved
//     within keeps its watches under its new path; one moved out loses them;
//   - a root removed, moved away or unmounted is named recursive; so is
//     every root when the kernel lost events (its queue overflowed), after
//     the watches were made again from a new walk;
//   - a folder that could not be watched (the user's watch limit, a root
//     that does not exist yet) is named recursive every retry interval and
//     tried again, until it is watched.
// A batch holds one entry per folder, in first-seen order, and never a
// folder below one named recursive in the same batch. It is handed over one
// latency after its first change. Changes made before run() began watching
// are not reported. Symbolic links are never followed.
//
// Threads: FileSystemEvents may be called from any thread at once. A stream
// is run by one thread and stopped from any other, at any time, also before
// it runs (it then returns at once).

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace platform {

struct FolderChange {
    std::string path;       // a root or a watched folder, without a trailing "/"
    bool recursive = false; // everything below it may have changed as well
};

struct EventStreamSettings {
    std::vector<std::string> roots;
    // How long the first change of a batch waits for more before the batch
    // is handed over.
    std::chrono::milliseconds latency{3000};
    // How often folders that could not be watched are reported and retried.
    std::chrono::milliseconds retryInterval{60000};
    // Whether a folder below a root is watched (and walked). Roots are always
    // watched. Empty: every folder. Called on the stream's thread.
    std::function<bool(const std::string& path)> admit;
    // One line for the trace log; each folder that cannot be watched is
    // traced once (until it has been watched again). Stream's thread.
    std::function<void(const std::string& line)> trace;
    // Test seams, called on the stream's thread: after every complete walk of
    // the roots (the first and each rebuild), and before each read of the
    // kernel's queue.
    std::function<void()> watching;
    std::function<void()> beforeRead;
};

class EventStream {
  public:
    virtual ~EventStream() = default;
    // Walks the roots and watches them, then hands every batch to report on
    // the calling thread, until stop(). An exception thrown by report leaves
    // run (the stream is then finished).
    virtual void run(const std::function<void(const std::vector<FolderChange>&)>& report) = 0;
    // Any thread, any time, any number of times: run() returns soon after.
    virtual void stop() = 0;
};

class FileSystemEvents {
  public:
    virtual ~FileSystemEvents() = default;
    // Whether this system can watch folders at all; the answer of one
    // service object never changes.
    virtual bool isSupported() = 0;
    virtual std::unique_ptr<EventStream> open(const EventStreamSettings& settings) = 0;
};

} // namespace platform
} // namespace qx
