/*
 * Turns inotify events into batches of changed folders. run() walks the roots to place watches,
 * then loops on poll: waiting events go through drain() and handle(), which keep the descriptor
 * and path maps in step and pass folders to note(), and deliver() hands over the batch once its
 * latency is up. Folders that could not be watched wait in a list that retry() works through, and
 * a lost root or a failed instance comes back by the same road. Apart from stop(), the methods
 * work on state that belongs to the running thread, so the stream must not be destroyed before
 * run() has returned.
 */
#include "platform/linux/InotifyStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace platform {

namespace {

// Unmount, overflow and IN_IGNORED events arrive without being asked for, so they are handled
// below though they are missing here.
const std::uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM |
                            IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR;

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string childPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// True when path lies strictly below folder.
bool isBelow(const std::string& path, const std::string& folder)
{
    if (folder == "/")
        return path.size() > 1 && path[0] == '/';
    // The character after the prefix must be a slash: "/a/bc" starts with "/a/b", but has 'c' at
    // index 4, so it is not below it.
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

std::string parentOf(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/a/b" gives "/a" and "/a" gives "/", but "/" gives "/" again, so a loop that climbs with
    // this must end itself at the root.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The folders listed in folder (no "." or ".."), without following links.
std::vector<std::string> subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return names;
    // On success the descriptor belongs to dir and closedir() closes it; only when this fails must
    // it be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems leave the type out of the listing, so the entry itself is asked, again
        // without following a link.
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            isFolder = ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isFolder)
            names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

InotifyStream::InotifyStream(const EventStreamSettings& settings) : m_settings(settings)
{
    for (const std::string& given : settings.roots) {
        if (given.empty())
            continue;
        // "/a/" and "/a" become one root. Paths in the maps have no trailing slash either, so
        // lookups in m_rootSet match them.
        const std::string root = withoutTrailingSlash(given);
        if (m_rootSet.insert(root).second)
            m_roots.push_back(root);
    }
    // Made here and not in run(), so that a stop() that comes before run() is kept.
    m_stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

InotifyStream::~InotifyStream()
{
    closeInstance();
    if (m_stopFd >= 0)
        ::close(m_stopFd);
}

void InotifyStream::stop()
{
    // The flag is set before the write, so the thread woken by the descriptor finds it set.
    // Neither is ever reset: the eventfd is not read anywhere and stays readable, and a stopped
    // stream cannot be run again.
    m_stopped = true;
    const std::uint64_t one = 1;
    if (m_stopFd >= 0 && ::write(m_stopFd, &one, sizeof(one)) < 0) {
        // The counter is already non-zero: the stop is pending anyway.
    }
}

bool InotifyStream::openInstance()
{
    // Non-blocking, because drain() reads until EAGAIN; a blocking instance would hang there once
    // the queue was empty. The error is kept for watchTree(), which gives it as the reason for
    // each folder it cannot watch.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_openError = m_fd < 0 ? errno : 0;
    if (m_fd < 0)
        trace(std::string("Cannot make an inotify instance: ") + std::strerror(m_openError));
    return m_fd >= 0;
}

void InotifyStream::closeInstance()
{
    // Closing the instance ends its watches in the kernel. The maps must go with it, since a new
    // instance hands out its own descriptors, which could equal old ones.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_pathOf.clear();
    m_wdOf.clear();
}

void InotifyStream::trace(const std::string& line) const
{
    if (m_settings.trace)
        m_settings.trace(line);
}

bool InotifyStream::admit(const std::string& path) const
{
    // Without a callback every folder is admitted. Only folders found below a top or named by an
    // event are asked about; a root is watched regardless.
    return !m_settings.admit || m_settings.admit(path);
}

void InotifyStream::run(const std::function<void(const std::vector<FolderChange>&)>& report)
{
    if (m_stopped)
        return;
    // A failure does not end the run: the walk then puts every root on the retry list, and retry()
    // tries for a new instance.
    openInstance();
    walkRoots();
    if (m_stopped)
        return;
    if (m_settings.watching)
        m_settings.watching();

    for (;;) {
        if (m_stopped)
            return;
        int timeout = -1;
        const Clock::time_point now = Clock::now();
        auto until = [&](Clock::time_point due) {
            // The cast drops the fraction, so 1 ms is added: a batch due in 0.4 ms waits 1 ms
            // rather than 0, which would spin. A time already past gives 0, and the cap keeps the
            // value within an int.
            const long long ms =
                std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1);
            const int t = static_cast<int>(std::min<long long>(ms, 1 << 30));
            timeout = timeout < 0 ? t : std::min(timeout, t);
        };
        if (!m_batch.empty())
            until(m_batchDue);
        if (!m_unwatched.empty())
            until(m_retryDue);
        if (m_stopFd < 0)
            timeout = timeout < 0 ? 100 : std::min(timeout, 100); // no stop descriptor: look at the flag

        pollfd fds[2];
        nfds_t n = 0;
        if (m_stopFd >= 0)
            fds[n++] = pollfd{m_stopFd, POLLIN, 0};
        // The instance sits at index 1 behind the stop descriptor, or at 0 when there is none, so
        // its place is remembered.
        const nfds_t inotifyIndex = n;
        if (m_fd >= 0)
            fds[n++] = pollfd{m_fd, POLLIN, 0};
        if (::poll(fds, n, timeout) < 0) {
            if (errno == EINTR)
                continue;
            trace(std::string("Cannot wait for file-system events: ") + std::strerror(errno));
            return;
        }
        if (m_stopped || (m_stopFd >= 0 && fds[0].revents))
            return;
        if (m_fd >= 0 && inotifyIndex < n && fds[inotifyIndex].revents) {
            if (m_settings.beforeRead)
                m_settings.beforeRead();
            if (m_stopped)
                return;
            drain();
        }
        // The clock is read again because waiting and draining took time. Retry goes before
        // delivery, so the folders it notes can still join a batch that is due now.
        const Clock::time_point after = Clock::now();
        if (!m_unwatched.empty() && after >= m_retryDue)
            retry();
        if (!m_batch.empty() && after >= m_batchDue)
            deliver(report);
    }
}

void InotifyStream::walkRoots()
{
    // Shared by all roots, so a root that lies inside another one is not walked a second time.
    std::unordered_set<int> seen;
    for (const std::string& root : m_roots) {
        if (m_stopped)
            return;
        watchTree(root, false, seen);
    }
}

void InotifyStream::watchTree(const std::string& top, bool nameEach, std::unordered_set<int>& seen)
{
    if (m_fd < 0) {
        cannotWatch(top, m_openError ? std::strerror(m_openError) : "no inotify instance");
        return;
    }
    std::vector<std::string> stack(1, top);
    while (!stack.empty() && !m_stopped) {
        const std::string folder = std::move(stack.back());
        stack.pop_back();
        // The kernel gives the same descriptor for a folder that this instance already watches.
        // The check against seen and the repair of the maps below both rest on that.
        const int wd = ::inotify_add_watch(m_fd, folder.c_str(), kMask);
        if (wd < 0) {
            const int error = errno;
            // A root or a folder refused for want of resources is tried again
            // later; a folder that went away or is not a folder any more is
            // simply not there.
            if (m_rootSet.count(folder) || error == ENOSPC || error == ENOMEM)
                cannotWatch(folder, std::strerror(error));
            else if (error != ENOENT && error != ENOTDIR && error != ELOOP && m_traced.insert(folder).second)
                trace("Cannot watch " + folder + ": " + std::strerror(error));
            continue;
        }
        if (!seen.insert(wd).second)
            continue; // the same folder reached again (a bind mount looping back)
        const auto known = m_pathOf.find(wd);
        // The descriptor was known under another path. The old path is dropped only if it still
        // leads to this descriptor, as a newer folder may have taken the name.
        if (known != m_pathOf.end() && known->second != folder) {
            const auto byPath = m_wdOf.find(known->second);
            if (byPath != m_wdOf.end() && byPath->second == wd)
                m_wdOf.erase(byPath);
        }
        m_pathOf[wd] = folder;
        m_wdOf[folder] = wd;
        watched(folder);
        if (nameEach)
            note(folder, false);
        std::vector<std::string> names = subfolders(folder);
        // Pushed in reverse, so the stack hands them back in listing order, each subtree finished
        // before the next sibling.
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            std::string child = childPath(folder, *it);
            if (admit(child))
                stack.push_back(std::move(child));
        }
    }
}

void InotifyStream::watched(const std::string& path)
{
    // Forgetting the trace entry lets a later failure of the same folder be traced again.
    m_traced.erase(path);
    if (m_unwatchedSet.erase(path))
        m_unwatched.erase(std::find(m_unwatched.begin(), m_unwatched.end(), path));
}

void InotifyStream::cannotWatch(const std::string& path, const std::string& why)
{
    // A folder that keeps failing is traced once: retry() empties the waiting list but leaves
    // m_traced alone.
    if (m_traced.insert(path).second)
        trace("Cannot watch " + path + ": " + why);
    if (!m_unwatchedSet.insert(path).second)
        return;
    // Only the first folder to wait sets the time, so further failures cannot keep pushing the
    // retry back.
    if (m_unwatched.empty())
        m_retryDue = Clock::now() + m_settings.retryInterval;
    m_unwatched.push_back(path);
}

void InotifyStream::lostRoot(const std::string& root, const char* why)
{
    note(root, true);
    cannotWatch(root, why);
}

void InotifyStream::forget(int wd)
{
    const auto it = m_pathOf.find(wd);
    if (it == m_pathOf.end())
        return;
    // The path may already belong to a newer watch, as when a folder was removed and made again;
    // that entry must stay.
    const auto byPath = m_wdOf.find(it->second);
    if (byPath != m_wdOf.end() && byPath->second == wd)
        m_wdOf.erase(byPath);
    m_pathOf.erase(it);
}

void InotifyStream::dropTree(const std::string& top)
{
    // Collected first, because forget() erases from the map being walked.
    std::vector<int> wds;
    for (auto it = m_wdOf.lower_bound(top); it != m_wdOf.end() && (it->first == top || isBelow(it->first, top));
         ++it)
        wds.push_back(it->second);
    for (const int wd : wds) {
        ::inotify_rm_watch(m_fd, wd); // the kernel's IN_IGNORED then names a forgotten watch
        forget(wd);
    }
    std::vector<std::string> gone;
    // A root stays on the list even when it lies below top, since it was asked for in its own
    // right.
    for (const std::string& u : m_unwatched)
        if (isBelow(u, top) && !m_rootSet.count(u))
            gone.push_back(u);
    for (const std::string& u : gone)
        watched(u); // no longer ours to retry
}

void InotifyStream::moveTree(const std::string& from, const std::string& to)
{
    std::vector<std::pair<std::string, int>> moved;
    for (auto it = m_wdOf.lower_bound(from); it != m_wdOf.end() && (it->first == from || isBelow(it->first, from));
         ++it)
        moved.push_back(*it);
    for (const auto& entry : moved)
        m_wdOf.erase(entry.first);
    for (const auto& entry : moved) {
        // The kernel's watch follows the folder itself, so only the paths change: moving "/r/a" to
        // "/r/b" turns "/r/a/x" into "/r/b" plus "/x".
        const std::string path = to + entry.first.substr(from.size());
        m_pathOf[entry.second] = path;
        m_wdOf[path] = entry.second;
    }
    std::vector<std::string> renamed;
    for (const std::string& u : m_unwatched)
        if (u == from || isBelow(u, from))
            renamed.push_back(u);
    for (const std::string& u : renamed) {
        watched(u);
        cannotWatch(to + u.substr(from.size()), "moved while not watched");
    }
}

void InotifyStream::drain()
{
    // Aligned for inotify_event, because the bytes are read in place through a pointer to that
    // type. A read returns whole events only.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            break;
        if (n <= 0) {
            // The instance is broken: start again from a new one at the next retry.
            trace(std::string("Cannot read file-system events: ") + std::strerror(n < 0 ? errno : EIO));
            // The instance is closed before the roots are marked lost, and the moves and unmounts
            // gathered so far are dropped, because they refer to watches that no longer exist.
            closeInstance();
            m_openError = EIO;
            for (const std::string& root : m_roots)
                lostRoot(root, "the inotify instance failed");
            m_movedFrom.clear();
            m_unmounted.clear();
            m_overflowed = false;
            return;
        }
        for (ssize_t offset = 0; offset < n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            handle(*event);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }

    // What was moved away and not back in is out of our trees.
    for (const auto& from : m_movedFrom)
        dropTree(from.second);
    m_movedFrom.clear();

    if (!m_unmounted.empty()) {
        // Sorting puts a folder ahead of those below it: with "/m" and "/m/a" unmounted, the walk
        // and the recursive note for "/m" cover both.
        std::sort(m_unmounted.begin(), m_unmounted.end());
        std::string last;
        for (const std::string& folder : m_unmounted) {
            if (!last.empty() && (folder == last || isBelow(folder, last)))
                continue;
            last = folder;
            // The folder the volume was mounted on is there again, with other content.
            std::unordered_set<int> seen;
            watchTree(folder, false, seen);
            note(folder, true);
        }
        m_unmounted.clear();
    }

    // Left until the queue is empty, so that events from before the loss are not applied to the
    // rebuilt maps.
    if (m_overflowed) {
        m_overflowed = false;
        rebuild();
    }
}

void InotifyStream::handle(const inotify_event& event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        m_overflowed = true;
        return;
    }
    // Events still queued for a watch that was already forgotten end here.
    const auto it = m_pathOf.find(event.wd);
    if (it == m_pathOf.end())
        return;
    // A copy, because forget() and dropTree() below erase the map entry it comes from.
    const std::string folder = it->second;
    const bool isRoot = m_rootSet.count(folder) != 0;

    if (event.mask & IN_IGNORED) {
        // The watch is gone: the folder was removed, or its volume unmounted.
        forget(event.wd);
        // If the path has a newer watch by now, the root is there again and is not lost.
        if (isRoot && m_wdOf.find(folder) == m_wdOf.end())
            lostRoot(folder, "removed or unmounted");
        return;
    }
    if (event.mask & IN_UNMOUNT) {
        if (!isRoot)
            m_unmounted.push_back(folder);
        return; // a root is reported when its watch goes (IN_IGNORED)
    }
    if (event.len == 0 || event.name[0] == '\0') {
        // Events of the folder itself; its parent's watch reports them, except
        // for a root, whose parent is not watched.
        if (isRoot && (event.mask & IN_MOVE_SELF)) {
            dropTree(folder);
            lostRoot(folder, "moved away");
        } else if (isRoot && (event.mask & IN_ATTRIB)) {
            note(folder, false);
        }
        return;
    }

    const std::string child = childPath(folder, event.name);
    // A change to an entry is reported as a change of the folder holding it; the entry's name goes
    // no further unless it is a folder.
    note(folder, false);
    if (!(event.mask & IN_ISDIR))
        return;
    if (event.mask & IN_CREATE) {
        if (admit(child)) {
            std::unordered_set<int> seen;
            // Subfolders may have been made before this watch was in place, with no event for
            // them. The walk finds them and notes each one: for "a/b/c" made in one go, a, b and c
            // are all noted.
            watchTree(child, true, seen);
        }
    } else if (event.mask & IN_MOVED_FROM) {
        // Nothing is dropped yet, as the matching IN_MOVED_TO may follow in the same drain.
        m_movedFrom.emplace_back(event.cookie, child);
    } else if (event.mask & IN_MOVED_TO) {
        const auto from = std::find_if(m_movedFrom.begin(), m_movedFrom.end(),
                                       [&](const std::pair<std::uint32_t, std::string>& m) {
                                           return m.first == event.cookie;
                                       });
        if (from != m_movedFrom.end()) {
            const std::string old = from->second;
            m_movedFrom.erase(from);
            // The new name may be one that is not admitted; the folder then leaves the watched set
            // as if it had moved away.
            if (admit(child))
                moveTree(old, child);
            else
                dropTree(old);
        } else if (admit(child)) {
            std::unordered_set<int> seen;
            watchTree(child, false, seen);
            // It came from outside with content already in it that no event will name, hence
            // recursive.
            note(child, true);
        }
    }
}

void InotifyStream::rebuild()
{
    trace("File-system events were lost: watching every root again");
    std::unordered_map<int, std::string> old;
    // The old descriptors are set aside rather than removed, so folders found again keep their
    // watches without a gap; what the walk does not meet is removed afterwards.
    old.swap(m_pathOf);
    m_wdOf.clear();
    m_unwatched.clear();
    m_unwatchedSet.clear();
    walkRoots();
    for (const auto& entry : old)
        if (m_pathOf.find(entry.first) == m_pathOf.end())
            ::inotify_rm_watch(m_fd, entry.first);
    for (const std::string& root : m_roots)
        note(root, true);
    if (m_settings.watching && !m_stopped)
        m_settings.watching();
}

void InotifyStream::retry()
{
    std::vector<std::string> due;
    // Both lists are emptied first, so a folder that fails again is queued anew by cannotWatch().
    due.swap(m_unwatched);
    m_unwatchedSet.clear();
    if (m_fd < 0 && openInstance()) {
        // A new instance: every root is walked afresh.
        for (const std::string& root : m_roots)
            if (std::find(due.begin(), due.end(), root) == due.end())
                due.push_back(root);
    }
    for (const std::string& folder : due) {
        if (m_stopped)
            return;
        std::unordered_set<int> seen;
        watchTree(folder, false, seen);
        // Noted whether or not the watch succeeded, since changes in the meantime went unseen.
        note(folder, true);
    }
    // Counted from the end of the walk, so a long one is still followed by a full interval.
    if (!m_unwatched.empty())
        m_retryDue = Clock::now() + m_settings.retryInterval;
    if (m_settings.watching && !m_stopped)
        m_settings.watching();
}

void InotifyStream::note(const std::string& path, bool recursive)
{
    if (m_recursiveInBatch) {
        // Climbs from the parent: for "/a/b/c" it looks up "/a/b", "/a" and "/", then stops. The
        // climb is skipped while the batch holds no recursive entry.
        for (std::string up = parentOf(path); !up.empty(); up = up == "/" ? std::string() : parentOf(up)) {
            const auto it = m_batchIndex.find(up);
            if (it != m_batchIndex.end() && m_batch[it->second].recursive)
                return; // already covered
        }
    }
    const auto it = m_batchIndex.find(path);
    if (it != m_batchIndex.end()) {
        // A recursive note upgrades a plain entry, but never the other way round; the entries
        // below it then become redundant.
        if (recursive && !m_batch[it->second].recursive) {
            m_batch[it->second].recursive = true;
            ++m_recursiveInBatch;
            removeBelow(path);
        }
        return;
    }
    // The first change of a batch sets its time and later ones do not move it, so steady activity
    // cannot hold a delivery back.
    if (m_batch.empty())
        m_batchDue = Clock::now() + m_settings.latency;
    m_batchIndex.emplace(path, m_batch.size());
    m_batch.push_back(FolderChange{path, recursive});
    if (recursive) {
        ++m_recursiveInBatch;
        removeBelow(path);
    }
}

void InotifyStream::removeBelow(const std::string& path)
{
    const auto below = [&](const FolderChange& c) { return isBelow(c.path, path); };
    if (std::none_of(m_batch.begin(), m_batch.end(), below))
        return;
    // The counter must lose the recursive entries about to be erased, or note() would go on
    // climbing for nothing.
    for (const FolderChange& c : m_batch)
        if (below(c) && c.recursive)
            --m_recursiveInBatch;
    m_batch.erase(std::remove_if(m_batch.begin(), m_batch.end(), below), m_batch.end());
    // Erasing shifted the positions, so the index is built again.
    m_batchIndex.clear();
    for (std::size_t i = 0; i < m_batch.size(); ++i)
        m_batchIndex.emplace(m_batch[i].path, i);
}

void InotifyStream::deliver(const std::function<void(const std::vector<FolderChange>&)>& report)
{
    std::vector<FolderChange> batch;
    // The members are cleared before the callback runs, so the next note() starts a new batch with
    // its own latency.
    batch.swap(m_batch);
    m_batchIndex.clear();
    m_recursiveInBatch = 0;
    report(batch);
}

} // namespace platform
} // namespace qx
