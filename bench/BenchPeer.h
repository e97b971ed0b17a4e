// Starting the peer programs the benchmarks measure against, and the small
// tools every benchmark shares.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace qx::bench {

// Runs argv (searched on PATH) and waits for it. Its standard output is
// thrown away, and its error output too when quietErrors is set (peers such
// as sha256sum over a large tree talk a lot). A peer that cannot start or
// fails is said on our error output, so a ratio against a failed peer is
// not taken at face value.
inline void runPeer(const std::vector<std::string>& argv, bool quietErrors = false)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (quietErrors)
            ::dup2(null, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
}

// The events in an answer of qxBackup_GetEvents.
inline std::size_t eventsIn(const std::string& answer)
{
    std::size_t n = 0;
    for (std::string::size_type at = answer.find("<event "); at != std::string::npos;
         at = answer.find("<event ", at + 7))
        ++n;
    return n;
}

// A setting of the benchmark from the environment, or its default.
inline std::string env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Wall-clock seconds that f takes.
inline double seconds(const std::function<void()>& f)
{
    const auto a = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// The machine's load averages (1, 5, 15 minutes), printed beside a ratio:
// a ratio taken on a busy machine is not taken at face value.
inline std::string loadAverage()
{
    double avg[3] = {0, 0, 0};
    if (::getloadavg(avg, 3) < 1)
        return "?";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", avg[0], avg[1], avg[2]);
    return text;
}

// The q-quantile (0.5 the median) of the samples.
inline double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

// Writes what is dirty out, then drops the cached pages of every file below
// `tree` (posix_fadvise, which leaves the rest of the machine's cache alone):
// the next reader reads the tree from the device.
inline void dropPagesBelow(const std::string& tree)
{
    ::sync();
    ::nftw(
        tree.c_str(),
        [](const char* file, const struct stat*, int type, struct FTW*) {
            if (type != FTW_F)
                return 0;
            const int fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
            return 0;
        },
        64, FTW_PHYS);
}

// CPU seconds (user and system) of this process and of its children that
// were waited for, so far.
inline double cpuSecondsSoFar()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage usage {};
        ::getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// A new private folder <base>/qxbench-<name>-XXXXXX.
inline std::string makeTemp(const std::string& base, const char* name)
{
    std::string tmpl = base + "/qxbench-" + name + "-XXXXXX";
    return ::mkdtemp(&tmpl[0]);
}

// `count` files of 1 KiB to `maxKiB` KiB, `perFolder` to a folder "d<n>",
// named "f<i><suffix>", under `tree`; every file differs from the others
// (a backup that shares equal contents must not look faster than it is).
inline void writeSmallFiles(const std::string& tree, long count, std::size_t maxKiB, long perFolder,
                            const char* suffix)
{
    std::vector<char> bytes((maxKiB << 10) + 1024);
    unsigned x = 12345;
    for (char& c : bytes)
        c = static_cast<char>((x = x * 1103515245 + 12345) >> 16);
    for (long i = 0; i < count; ++i) {
        const std::string folder = tree + "/d" + std::to_string(i / perFolder);
        if (i % perFolder == 0)
            ::mkdir(folder.c_str(), 0755);
        const std::size_t size = 1024 + (static_cast<std::size_t>(i) * 2654435761u) % ((maxKiB - 1) << 10);
        const int fd = ::open((folder + "/f" + std::to_string(i) + suffix).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            continue;
        bytes[static_cast<std::size_t>(i) % (maxKiB << 10)] ^= 1;
        if (::write(fd, bytes.data() + (i % 1024), size) < 0)
            std::fprintf(stderr, "write failed\n");
        ::close(fd);
    }
}

} // namespace qx::bench
