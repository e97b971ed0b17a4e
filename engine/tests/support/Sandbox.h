#pragma once
// Helpers for file-system tests: a temporary folder, and a forked child that
// runs a step in a private mount namespace (tmpfs volumes that are full,
// read-only or two apart), in a private network namespace, or as an
// unprivileged user. The child reports a text; the parent checks it. Every
// wait is bounded.

#include "tools/FileException.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qxtest {

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::wstring wpath() const;
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::wstring W(const std::string& s);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
// Names in the folder other than "." and "..", sorted.
std::string listing(const std::string& folder);

// The files with no name yet (written before they are linked in) that the
// process `pid` (0: this one) holds open in `folder`: the paths by which
// they are reached (/proc/<pid>/fd/N), which a test may read, stat or write.
std::vector<std::string> unnamedFilesIn(const std::string& folder, int pid = 0);

// Waits, at most 60 s, for the forked child `pid` to stop itself (raise
// SIGSTOP at a test's hook), then kills it there (SIGKILL) and reaps it;
// true exactly when it stopped so and was killed. A child that ended on its
// own, or that had not stopped in time (then killed all the same), is false.
bool killOnceStopped(int pid);

// "ok", or "<code>|<message without the path lines>" for a FileException,
// or "other|<what>" for another exception.
std::string outcome(const std::function<void()>& step);

struct ChildResult {
    bool ran = false;
    std::string skipReason;
    std::string text;
};

// kPrivateNetwork: a network namespace of its own, holding only a loopback
// that is down: no name resolves and no address is reached.
enum ChildFlags { kPrivateMounts = 1, kDropRoot = 2, kPrivateNetwork = 4 };

// Runs `step` in a forked child; its returned text comes back in `text`.
ChildResult inChild(int flags, const std::function<std::string()>& step);

// Inside a child with private mounts: a tmpfs on the existing folder.
void mountTmpfs(const std::string& folder, const std::string& options);
void remountReadOnly(const std::string& folder);

// Thrown inside a child to skip the test with the reason.
class SkipInChild : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Inside a child with private mounts: the file system of the type ("ext4"
// or "vfat") in the image file, mounted on the existing folder (through a
// loop device; vfat else through FUSE with fusefat). The image is made,
// that many MiB, on first use; a later child mounts what the earlier ones
// left in it. A loop device is released with the file system's last use, so
// with the child at the latest; a FUSE driver would outlive it, so
// unmountImage follows before the child ends. Skips (SkipInChild) where the
// system has no such driver or no mkfs program.
void mountImage(const std::string& image, const std::string& folder, const std::string& type, int megabytes);
void unmountImage(const std::string& folder);

} // namespace qxtest

#define QX_RUN_IN_CHILD(result, flags, ...)                                                       \
    ::qxtest::ChildResult result = ::qxtest::inChild(flags, __VA_ARGS__);                                \
    if (!result.ran)                                                                                  \
    GTEST_SKIP() << result.skipReason
