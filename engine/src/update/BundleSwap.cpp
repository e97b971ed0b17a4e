#include "update/BundleSwap.h"

#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace qx {
namespace update {

namespace {

void fail(const char* message, int err, const std::wstring& path1, const std::wstring& path2)
{
    throw tools::FileException(message, path1, path2, platform::ErrorCodes::fromErrno(err));
}

// Clears the special and the group/other write bits below `path`; links
// are left as they are (their mode means nothing).
void dropModes(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        throw std::runtime_error("Can't read the copied bundle");
    if (S_ISLNK(st.st_mode))
        return;
    const mode_t wanted = st.st_mode & 0755;
    if ((st.st_mode & 07777) != wanted && ::chmod(path.c_str(), wanted) != 0)
        throw std::runtime_error("Can't set the modes of the copied bundle");
    if (!S_ISDIR(st.st_mode))
        return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir)
        throw std::runtime_error("Can't read the copied bundle");
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string n = e->d_name;
        if (n != "." && n != "..")
            dropModes(path + "/" + n);
    }
}

// Removes the hidden copy when the install does not reach its end.
class TemporaryCopy {
  public:
    explicit TemporaryCopy(const std::wstring& path) : path_(path) {}
    ~TemporaryCopy()
    {
        if (armed_) {
            try {
                tools::FileSystemTools::remove(path_);
            } catch (...) {
            }
        }
    }
    void release() { armed_ = false; }

  private:
    std::wstring path_;
    bool armed_ = true;
};

} // namespace

std::wstring BundleSwap::temporaryPath(const std::wstring& target)
{
    const fs::path t = fs::path(target).lexically_normal();
    fs::path name = t.filename();
    if (name == "." || name.empty())
        name = t.parent_path().filename();
    const fs::path parent = (t.filename() == "." ? t.parent_path() : t).parent_path();
    return (parent / (L"." + name.wstring() + L".new-" + std::to_wstring(::getpid()))).wstring();
}

void BundleSwap::install(const std::wstring& source, const std::wstring& targetPath,
                         const std::wstring& executable, bool dropSpecialModes)
{
    std::wstring target = targetPath;
    while (target.size() > 1 && target.back() == L'/')
        target.pop_back();
    const std::wstring tmp = temporaryPath(target);
    const std::string t = tools::narrowPath(target);
    const std::string n = tools::narrowPath(tmp);
    tools::FileSystemTools::remove(tmp); // a leftover of this process id
    TemporaryCopy guard(tmp);

    // A folder named with "/." has its contents copied into the new name.
    std::wstring from = source;
    while (from.size() > 1 && from.back() == L'/')
        from.pop_back();
    tools::FileSystemTools::copy_file(from + L"/.", tmp);

    const std::string exe = n + "/" + tools::narrowPath(executable);
    struct stat st;
    if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("The new bundle has no executable");
    if (dropSpecialModes)
        dropModes(n);

    if (::lstat(t.c_str(), &st) != 0) {
        if (errno != ENOENT)
            fail("Failed to install the new version", errno, target, tmp);
        if (::renameat2(AT_FDCWD, n.c_str(), AT_FDCWD, t.c_str(), RENAME_NOREPLACE) != 0)
            fail("Failed to install the new version", errno, tmp, target);
        guard.release();
        return;
    }
    if (::renameat2(AT_FDCWD, n.c_str(), AT_FDCWD, t.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            fail("Failed to install the new version", errno, tmp, target);
        // No exchange on this file system: the old bundle steps aside under
        // a second hidden name and comes back if the new one cannot enter.
        const std::string aside = n + ".old";
        if (::rename(t.c_str(), aside.c_str()) != 0)
            fail("Failed to install the new version", errno, target, tmp);
        if (::rename(n.c_str(), t.c_str()) != 0) {
            const int e = errno;
            (void)::rename(aside.c_str(), t.c_str());
            fail("Failed to install the new version", e, tmp, target);
        }
        if (::rename(aside.c_str(), n.c_str()) != 0)
            tools::FileSystemTools::remove(tools::widenPath(aside));
    }
    // The old bundle now has the hidden name; the guard removes it.
}

} // namespace update
} // namespace qx
