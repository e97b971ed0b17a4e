/*
 * Lists the effective user's other processes by walking /proc, and signals or probes a process by
 * number. listOwn passes each numeric entry through an owner check, isRunning and the exe link,
 * then sorts what remains by pid. Nothing is held between calls, so a listed process may have
 * ended before sendSignal reaches it.
 */
#include "platform/linux/LinuxProcesses.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace platform {

namespace {
const char kDeleted[] = " (deleted)";
}

std::vector<ProcessInfo> LinuxProcesses::listOwn()
{
    std::vector<ProcessInfo> out;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir)
        return out;
    const pid_t self = ::getpid();
    const uid_t uid = ::geteuid();
    while (const dirent* e = ::readdir(dir.get())) {
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Names such as "self" or "12a" leave end on a character that is no digit and are skipped.
        if (*e->d_name == '\0' || *end != '\0' || pid <= 0 || pid == self)
            continue;
        const std::string base = std::string("/proc/") + e->d_name;
        struct stat st;
        // A process can exit after readdir named it; the failed stat then just drops it.
        if (::stat(base.c_str(), &st) != 0 || st.st_uid != uid)
            continue;
        if (!isRunning(static_cast<int>(pid)))
            continue;
        char buf[PATH_MAX + 1];
        const ssize_t n = ::readlink((base + "/exe").c_str(), buf, PATH_MAX);
        if (n <= 0)
            continue; // kernel threads, or a program we may not look at
        std::string exe(buf, static_cast<size_t>(n));
        // A program replaced on disk while running (an update) still counts.
        const size_t dl = sizeof(kDeleted) - 1;
        // "/opt/app (deleted)" becomes "/opt/app", so it compares equal to the installed path.
        if (exe.size() > dl && exe.compare(exe.size() - dl, dl, kDeleted) == 0)
            exe.resize(exe.size() - dl);
        out.push_back(ProcessInfo{static_cast<int>(pid), exe});
    }
    std::sort(out.begin(), out.end(),
              [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return out;
}

int LinuxProcesses::sendSignal(int pid, int signal)
{
    if (pid <= 0)
        return EINVAL; // never a process group
    return ::kill(pid, signal) == 0 ? 0 : errno;
}

bool LinuxProcesses::isRunning(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    // "pid (comm) S ...": comm may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    // In "7 (a) b) S 1" the last parenthesis is at 7, so the state is at 9.
    if (close == std::string::npos || close + 2 >= line.size())
        return false;
    const char state = line[close + 2];
    // A zombie keeps its /proc entry until its parent reaps it, so existence alone proves nothing.
    return state != 'Z' && state != 'X' && state != 'x';
}

} // namespace platform
} // namespace qx
