/*
 * Measures folder trees on a worker thread and reports the totals once, at the end. The worker's
 * body opens each listed folder and passes its descriptor to a recursive walk, which adds to two
 * counters local to that body, so no total is shared between threads. Stopping relies on boost
 * interruption, which takes effect only at the points the walk and the body offer.
 */
#include "app/BackupSizingThread.h"

#include "dbg/Log.h"
#include "tools/Strings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace qx {
namespace app {

namespace {

// A folder listing that closes itself (and the descriptor it was opened on).
class Listing {
  public:
    explicit Listing(int folder) : m_dir(::fdopendir(folder))
    {
        // A failed fdopendir does not take over the descriptor, so it must be closed here; after
        // success closedir closes it.
        if (m_dir == nullptr)
            ::close(folder);
    }
    ~Listing()
    {
        if (m_dir != nullptr)
            ::closedir(m_dir);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    DIR* get() const { return m_dir; }

  private:
    DIR* m_dir;
};

const int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

BackupSizingThread::BackupSizingThread(const std::list<std::wstring>& folders, Callback callback,
                                       std::function<void()> afterEntry)
    : m_folders(folders), m_callback(std::move(callback)), m_afterEntry(std::move(afterEntry))
{
}

BackupSizingThread::~BackupSizingThread()
{
    stop();
}

void BackupSizingThread::run()
{
    // The handle stays set after the worker has finished, so a further run does nothing until stop
    // has reset it.
    if (m_thread)
        return;
    m_thread = std::make_shared<boost::thread>([this] { (*this)(); });
}

void BackupSizingThread::stop()
{
    if (!m_thread)
        return;
    m_thread->interrupt();
    m_thread->join();
    m_thread.reset();
}

void BackupSizingThread::operator()()
{
    try {
        std::uint64_t count = 0;
        std::uint64_t bytes = 0;
        for (const std::wstring& folder : m_folders) {
            const int fd = ::open(tools::narrowPath(folder).c_str(), kOpenFolder);
            if (fd >= 0)
                walk(fd, count, bytes);
        }
        // Catches a stop that came when no entry was visited, for example with an empty list,
        // before the callback can run.
        boost::this_thread::interruption_point();
        if (m_callback)
            m_callback(count, bytes);
    } catch (const boost::thread_interrupted&) {
        // A newer backup or the application's end replaced this count.
    } catch (const std::exception& e) {
        QX_LOG_FUNCTION(log);
        log << "the backup folder was not measured: " << e.what();
    } catch (...) {
    }
}

void BackupSizingThread::walk(int folder, std::uint64_t& count, std::uint64_t& bytes)
{
    // Owns the descriptor from here on, also when an interruption unwinds the recursion.
    const Listing listing(folder);
    if (listing.get() == nullptr)
        return;
    const int dirFd = ::dirfd(listing.get());
    while (const dirent* entry = ::readdir(listing.get())) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status;
        if (::fstatat(dirFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(status.st_mode)) {
                // Opened relative to the parent's descriptor, so no path is assembled. Each level
                // keeps its folder open while its children are walked, so descriptors in use grow
                // with depth.
                const int child = ::openat(dirFd, name, kOpenFolder);
                if (child >= 0)
                    walk(child, count, bytes);
            } else {
                // Only non-folders count: a folder holding a 10-byte file and a subfolder with a
                // 5-byte file gives count 2 and bytes 15.
                ++count;
                bytes += static_cast<std::uint64_t>(status.st_size);
            }
        }
        if (m_afterEntry)
            m_afterEntry();
        boost::this_thread::interruption_point();
    }
}

} // namespace app
} // namespace qx
