#pragma once
// Counts the files and bytes below a list of folders on a thread of its own
// and hands the two totals to a callback (the application reports them as
// the profile's last backup summary).
//
// The walk goes depth first through each listed folder in turn; every entry
// that is not a folder counts as one file of its own size. Symbolic links
// are never followed: a link is one entry of the link's own size, a listed
// path that is a link or not a folder adds nothing. An entry that cannot be
// examined (its folder cannot be opened, its status read) is skipped. After
// each entry the walk is an interruption point; an interrupted walk, or one
// that fails otherwise, ends without calling the callback.
//
// Threads: run, stop and the destructor on the owner's thread(s), never on
// the worker itself; the owner serialises them (the application holds its
// mutex around them). The callback runs on the worker and must not wait for
// anything that the owner holds while it stops this object.

#include <boost/thread/thread.hpp>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace qx {
namespace app {

class BackupSizingThread {
  public:
    typedef std::function<void(std::uint64_t fileCount, std::uint64_t dataSize)> Callback;

    // `afterEntry`, when given, is called on the worker after each entry,
    // before the interruption point (tests hold the walk with it).
    BackupSizingThread(const std::list<std::wstring>& folders, Callback callback,
                       std::function<void()> afterEntry = std::function<void()>());
    ~BackupSizingThread();
    BackupSizingThread(const BackupSizingThread&) = delete;
    BackupSizingThread& operator=(const BackupSizingThread&) = delete;

    // Starts the worker unless one was started already.
    void run();
    // Interrupts the worker, waits for it and forgets it; nothing without one.
    void stop();
    // The worker's body: the walk, then the callback.
    void operator()();

  private:
    void walk(int folder, std::uint64_t& count, std::uint64_t& bytes);

    std::shared_ptr<boost::thread> m_thread;
    std::list<std::wstring> m_folders;
    Callback m_callback;
    std::function<void()> m_afterEntry;
};

} // namespace app
} // namespace qx
