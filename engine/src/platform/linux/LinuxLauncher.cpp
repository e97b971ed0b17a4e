#include "platform/linux/LinuxLauncher.h"

#include <cerrno>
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
