/*
 * Gives file system tests their scratch folders, mounts and child processes. The central piece is
 * inChild: it forks, isolates the child as the flags ask, runs the step there and brings its text
 * back through a pipe, so that mounts, dropped rights and crashes stay out of the test process.
 * The mount helpers change the mount table of the calling process, so they belong in a step run
 * with kPrivateMounts. A SkipInChild thrown inside such a step becomes the skip reason of the
 * result, while other standard exceptions become its text.
 */
#include "support/Sandbox.h"

#include "app/Application.h"
#include "tools/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qxtest {

TempDir::TempDir()
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/qxfs-XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
    // Reachable by the unprivileged child of the permission tests.
    ::chmod(m_path.c_str(), 0755);
}

TempDir::~TempDir()
{
    // Built before the fork, so that the child only has to call execv and _exit: in a process with
    // threads, allocating after a fork can deadlock.
    const std::vector<char*> argv = {const_cast<char*>("rm"), const_cast<char*>("-rf"),
                                     const_cast<char*>(m_path.c_str()), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv("/bin/rm", argv.data());
        ::_exit(127);
    }
    int st = 0;
    if (pid > 0)
        ::waitpid(pid, &st, 0);
}

std::wstring TempDir::wpath() const
{
    return W(m_path);
}

std::wstring W(const std::string& s)
{
    return qx::tools::widen(s);
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path)
{
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(d);
    }
    // readdir gives no fixed order; sorted, the files b and a always give "a,b". A folder that
    // cannot be opened gives the same "" as an empty one.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ",") + n;
    return out;
}

std::vector<std::string> unnamedFilesIn(const std::string& folder, int pid)
{
    // Such a file shows as "<folder>/#<inode> (deleted)" behind its descriptor.
    const std::string fds = "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/fd";
    const std::string shown = folder + "/#";
    const std::string deleted = " (deleted)";
    std::vector<std::string> found;
    if (DIR* d = ::opendir(fds.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            // The path of the descriptor is what gets returned, since the file itself has no name
            // to open it by.
            const std::string reached = fds + "/" + e->d_name;
            char target[4096];
            // readlink adds no terminating zero, so the length comes from its result. Entries that
            // are not links, such as "." and "..", fail here and are passed over.
            const ssize_t n = ::readlink(reached.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const std::string text(target, static_cast<std::size_t>(n));
            // For the folder /tmp/a, "/tmp/a/#12 (deleted)" matches. The size test demands
            // something between "#" and the ending, and the search for "/" rules out files in
            // deeper folders.
            if (text.compare(0, shown.size(), shown) == 0 && text.size() > shown.size() + deleted.size() &&
                text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0 &&
                text.find('/', shown.size()) == std::string::npos)
                found.push_back(reached);
        }
        ::closedir(d);
    }
    return found;
}

bool killOnceStopped(int pid)
{
    int status = 0;
    pid_t waited = 0;
    // WUNTRACED makes waitpid report a stopped child as well as an ended one; 12000 tries of 5 ms
    // wait about 60 s. The pid must be a child of the caller.
    for (int tries = 0; waited == 0 && tries < 12000; ++tries) {
        waited = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
        if (waited == 0)
            ::usleep(5000);
    }
    // waitpid has already reaped the child here, so the pid may belong to another process by now
    // and must not be killed.
    if (waited == pid && !WIFSTOPPED(status))
        return false; // it ended on its own
    // After a timeout the child is still killed and reaped below, but the answer is false.
    const bool stopped = waited == pid;
    ::kill(pid, SIGKILL);
    return ::waitpid(pid, &status, 0) == pid && stopped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

std::string outcome(const std::function<void()>& step)
{
    try {
        step();
        return "ok";
    } catch (const qx::tools::FileException& e) {
        // Only the first line of the message is kept, so a result reads like "2|message", with the
        // error code in front.
        std::string what = e.what();
        const size_t nl = what.find('\n');
        if (nl != std::string::npos)
            what.resize(nl);
        return std::to_string(e.getErrorCode()) + "|" + what;
    } catch (const std::exception& e) {
        return std::string("other|") + e.what();
    }
}

void mountTmpfs(const std::string& folder, const std::string& options)
{
    if (::mount("qxtest", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
        throw std::runtime_error("mount tmpfs failed: " + std::string(std::strerror(errno)));
}

void remountReadOnly(const std::string& folder)
{
    // A remount finds the file system by its folder, so source and type may be null.
    if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        throw std::runtime_error("remount failed: " + std::string(std::strerror(errno)));
}

namespace {

// Runs the program (found on PATH or in the system's sbin folders) with its
// arguments, its output discarded; its exit status, or -1.
int runProgram(const std::vector<std::string>& args)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        // The pointers borrow from args, which the child has as its own copy and which stays alive
        // until execvp replaces the process.
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("PATH", "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", 1);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    // A program that was not found gives 127, from the _exit above; one ended by a signal gives
    // -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void mountImage(const std::string& image, const std::string& folder, const std::string& type, int megabytes)
{
    if (type != "ext4" && type != "vfat")
        throw std::runtime_error("unknown file system " + type);
    // An image that already exists is mounted as it is, so a test can unmount it and mount it
    // again with its contents kept.
    struct stat st;
    if (::stat(image.c_str(), &st) != 0) {
        // ftruncate makes a sparse file, which takes disk space only as it is written; 64
        // megabytes become 64 << 20 = 67108864 bytes.
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(megabytes) << 20) != 0)
            throw std::runtime_error("cannot make the image " + image);
        ::close(fd);
        // ext4: no reserve for root (the tests run as root and must fill
        // it), no lazy initialisation left running in the kernel afterwards.
        const std::vector<std::string> mkfs =
            type == "ext4" ? std::vector<std::string>{"mkfs.ext4", "-q", "-F", "-m", "0", "-E",
                                                      "lazy_itable_init=0,lazy_journal_init=0,nodiscard", image}
                           : std::vector<std::string>{"mkfs.vfat", image};
        const int made = runProgram(mkfs);
        // A missing tool skips the test, whereas a tool that ran and failed is an error.
        if (made == 127)
            throw SkipInChild("no " + mkfs.front());
        if (made != 0)
            throw std::runtime_error(mkfs.front() + " failed on " + image);
    }
    if (runProgram({"mount", "-t", type, "-o", "loop", image, folder}) == 0)
        return;
    // Without a usable loop device a vfat image can still be mounted through FUSE; ext4 has no
    // such second way here.
    if (type == "vfat" && runProgram({"fusefat", "-o", "rw+", image, folder}) == 0)
        return;
    throw SkipInChild("cannot mount the " + type + " image (no loop device" +
                      (type == "vfat" ? std::string(", no fusefat)") : std::string(")")));
}

void unmountImage(const std::string& folder)
{
    // The exit status is not looked at, so a failed unmount goes unreported.
    runProgram({"umount", folder});
}

ChildResult inChild(int flags, const std::function<std::string()>& step)
{
    ChildResult result;
    // Checked before the fork, because only root can change to another user.
    if ((flags & kDropRoot) && ::geteuid() != 0) {
        result.skipReason = "needs root to drop to an unprivileged user";
        return result;
    }
    // Close-on-exec: a program the child starts (a FUSE driver that stays
    // behind) must not hold the pipe open after the child ended.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.skipReason = "no pipe";
        return result;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        result.skipReason = "fork failed";
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        std::string text;
        // The steps that need root come before the one that gives it up. Making all mounts private
        // keeps the child's mounts from spreading back to the parent through shared propagation.
        // When root is dropped, groups and gid go first, since after setuid the right to change
        // them is gone.
        if ((flags & kPrivateMounts) &&
            (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
            text = std::string("SKIP:no private mount namespace (") + std::strerror(errno) + ")";
        } else if ((flags & kPrivateNetwork) && ::unshare(CLONE_NEWNET) != 0) {
            text = std::string("SKIP:no private network namespace (") + std::strerror(errno) + ")";
        } else if ((flags & kDropRoot) &&
                   (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            text = "SKIP:cannot drop root";
        } else {
            // Asked before the step runs, because afterwards an engine copied by the fork could
            // not be told from one the step started.
            const bool hadEngine = qx::app::Application::asInstance();
            try {
                text = "RAN:" + step();
            } catch (const SkipInChild& e) {
                // Stands before the general handler, so that a skip does not arrive as
                // "RAN:exception".
                text = std::string("SKIP:") + e.what();
            } catch (const std::exception& e) {
                text = std::string("RAN:exception ") + e.what();
            }
            // An engine the step started ends with the child, as a host ends
            // it: its threads are joined (one already finished would be a
            // leak in the thread sanitizer's eyes). One copied from the
            // parent by the fork has no threads here and is left alone.
            if (!hadEngine)
                qx::app::Application::dispose();
        }
        // A pipe may take less than the whole text at once, so the rest is offered again. The
        // _exit that follows skips the exit handlers and the buffered output inherited from the
        // parent, which would otherwise run or appear twice.
        size_t off = 0;
        while (off < text.size()) {
            const ssize_t n = ::write(fds[1], text.data() + off, text.size() - off);
            if (n <= 0)
                break;
            off += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's own copy of the write end is closed by now; with it open, read would never
    // report the end of the data.
    std::string text;
    std::string silent; // why the child gave no result, when it gave none
    char buf[4096];
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        // The 60 s start anew with each piece that arrives, so they limit silence and not the
        // whole run.
        const int r = ::poll(&p, 1, 60000);
        if (r <= 0) {
            ::kill(pid, SIGKILL);
            silent = r == 0 ? "no answer within 60 s (killed)" : std::string("poll: ") + std::strerror(errno);
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof(buf));
        if (n <= 0)
            break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    // Reaps the child on every path, killed or ended, and tells how it ended.
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (silent.empty() && WIFSIGNALED(st))
        silent = "killed by signal " + std::to_string(WTERMSIG(st));
    else if (silent.empty() && WIFEXITED(st) && WEXITSTATUS(st) != 0)
        silent = "exit status " + std::to_string(WEXITSTATUS(st));
    else if (silent.empty())
        silent = "no result";
    // The marker in front decides: "SKIP:no pipe" would give the reason "no pipe", and "RAN:ok"
    // gives the text "ok".
    if (text.compare(0, 5, "SKIP:") == 0) {
        result.skipReason = text.substr(5);
    } else if (text.compare(0, 4, "RAN:") == 0) {
        result.ran = true;
        result.text = text.substr(4);
    } else {
        // A child that died without a marker counts as run, so the test sees a text such as "child
        // failed: killed by signal 11" and is not quietly skipped.
        result.ran = true;
        result.text = "child failed: " + silent + (text.empty() ? "" : ", after: " + text);
    }
    return result;
}

} // namespace qxtest
