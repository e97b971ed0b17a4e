#include "platform/linux/LinuxLauncher.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qx {
namespace platform {

namespace {

int spawn(const std::string& program, const std::vector<std::string>& args, bool searchPath, pid_t& pid)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return searchPath ? ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                      : ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
}

int statusOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

int LinuxLauncher::run(const std::string& program, const std::vector<std::string>& args, int& exitStatus)
{
    exitStatus = -1;
    pid_t pid = 0;
    if (const int e = spawn(program, args, false, pid))
        return e;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return errno;
    }
    exitStatus = statusOf(status);
    return 0;
}

int LinuxLauncher::startDetached(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& workingFolder)
{
    // Everything the children need is made before fork: between fork and
    // exec only async-signal-safe calls are made.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* const path = program.c_str();
    const char* const folder = workingFolder.c_str();

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t middle = ::fork();
    if (middle < 0) {
        const int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return e;
    }
    if (middle == 0) {
        ::close(report[0]);
        const pid_t child = ::fork();
        if (child != 0) {
            int e = 0;
            if (child < 0) {
                e = errno;
                (void)!::write(report[1], &e, sizeof e);
            }
            ::_exit(e == 0 ? 0 : 1);
        }
        // The program starts with no signal blocked and SIGPIPE at its
        // default, whatever the engine's threads had set.
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        int e = 0;
        if (::setsid() < 0 || (*folder != '\0' && ::chdir(folder) != 0)) {
            e = errno;
        } else {
            ::execve(path, argv.data(), environ);
            e = errno;
        }
        (void)!::write(report[1], &e, sizeof e);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // The write end closes at exec (success: nothing read) or when the
    // grandchild exits after writing its errno.
    int e = 0;
    ssize_t n;
    while ((n = ::read(report[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (n == static_cast<ssize_t>(sizeof e))
        return e != 0 ? e : EIO;
    if (n != 0)
        return EIO;
    return 0;
}

bool LinuxLauncher::openWithDesktop(const std::string& path)
{
    // A name that starts with "-" would be read as an option.
    const std::string arg = (!path.empty() && path[0] == '-') ? "./" + path : path;
    pid_t pid = 0;
    if (spawn("xdg-open", {arg}, true, pid) != 0)
        return false;
    // xdg-open normally returns once the application is started; some
    // handlers keep it waiting. After a while its answer is taken as yes and
    // a detached thread reaps it so that no zombie is left.
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return statusOf(status) == 0;
        if (r < 0 && errno != EINTR)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::thread([pid] {
        int s = 0;
        while (::waitpid(pid, &s, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace platform
} // namespace qx
