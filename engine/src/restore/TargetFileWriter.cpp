#include "restore/TargetFileWriter.h"

#include "filedao/PartialFileName.h"
#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "restore/RestoreTarget.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace qx {
namespace restore {

using qx::platform::ErrorCodes;
using qx::tools::FileException;

namespace {

const std::size_t kBlock = 128 * 1024;

class WriterStream : public qx::dao::IOutputStream {
  public:
    explicit WriterStream(TargetFileWriter& writer) : m_writer(writer) {}
    int write(const char* data, int count) override
    {
        if (m_stopped)
            throw FileException("operation stopped", qx::tools::widen(m_writer.getTarget().string()),
                                std::wstring(), ErrorCodes::kInterrupted);
        if (count > 0 && data)
            m_writer.write(data, static_cast<std::size_t>(count));
        return count;
    }
    void stop() override { m_stopped = true; }
    std::string getLastStreamSHA256() const override { return std::string(); }
    std::string getLastStreamMD5() const override { return std::string(); }

  private:
    TargetFileWriter& m_writer;
    volatile bool m_stopped = false;
};

} // namespace

unsigned int TargetFileWriter::restorableMode(unsigned int mode)
{
    return mode & 07777 & ~static_cast<unsigned int>(S_ISUID | S_ISGID);
}

int TargetFileWriter::openFolderBelow(const path& root, const path& folder, unsigned int mode)
{
    const std::vector<std::wstring> rootParts = RestoreTarget::components(qx::tools::widenPath(root.string()));
    const std::vector<std::wstring> parts = RestoreTarget::components(qx::tools::widenPath(folder.string()));
    if (parts.size() < rootParts.size() || !std::equal(rootParts.begin(), rootParts.end(), parts.begin()))
        fail("Failed to restore: the target does not lie below the destination", EINVAL, folder);
    const path start = root.empty() ? path("/") : root;
    int fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        qx::tools::FileSystemTools::create_directories(qx::tools::widenPath(start.string()));
        fd = ::open(start.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
        fail("Failed to open the destination", errno, start);
    // Folders that are all there, none a link, in one call (the kernel
    // refuses a link or a ".." on the way); otherwise one at a time below,
    // making the missing ones and saying what stands in the way.
    if (parts.size() > rootParts.size()) {
        std::string below;
        for (std::size_t i = rootParts.size(); i < parts.size(); ++i)
            below += (below.empty() ? "" : "/") + qx::tools::narrowPath(parts[i]);
        struct open_how how {};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const long folderFd = ::syscall(SYS_openat2, fd, below.c_str(), &how, sizeof how);
        if (folderFd >= 0) {
            ::close(fd);
            return static_cast<int>(folderFd);
        }
    }
    path reached = start;
    for (std::size_t i = rootParts.size(); i < parts.size(); ++i) {
        const std::string name = qx::tools::narrowPath(parts[i]);
        reached /= name;
        if (::mkdirat(fd, name.c_str(), mode) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(fd);
            fail("Failed to create folder", error, reached);
        }
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(fd);
        if (next < 0) {
            // ELOOP: a link; ENOTDIR: a file or a link to one.
            if (error == ELOOP || error == ENOTDIR)
                fail("Failed to restore: something that is not a folder (a link?) stands in place of a folder",
                     error, reached);
            fail("Failed to open folder", error, reached);
        }
        fd = next;
    }
    return fd;
}

TargetFolders::~TargetFolders() = default;

std::shared_ptr<const int> TargetFolders::open(const path& root, const path& folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_fd && m_root == root.string() && m_folder == folder.string())
        return m_fd;
    m_fd.reset();
    const int fd = TargetFileWriter::openFolderBelow(root, folder);
    m_fd = std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
    m_root = root.string();
    m_folder = folder.string();
    return m_fd;
}

void TargetFolders::forget()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fd.reset();
}

TargetFileWriter::TargetFileWriter(const path& root, const path& target, unsigned int mode, TargetFolders* folders)
    : m_target(target), m_mode(restorableMode(mode))
{
    const auto reach = [&] {
        if (folders) {
            m_heldFolder = folders->open(root, m_target.parent_path());
            m_folder = *m_heldFolder;
        } else {
            m_folder = openFolderBelow(root, m_target.parent_path());
        }
    };
    reach();
    // A file with no name, named once complete, where the folder's file
    // system can make one: a crash leaves nothing behind.
    if (qx::platform::Env::fileSystem()->openUnnamed(m_folder, ".", m_fd) != 0)
        m_fd = -1;
    // The random part makes a clash unlikely; O_EXCL makes it harmless.
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temporary = qx::filedao::PartialFileName::make(m_target);
        m_fd = ::openat(m_folder, m_temporary.filename().c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (m_fd < 0 && errno == ENOENT && m_heldFolder && attempt == 0) {
            // The folder kept was removed since it was reached: reached again.
            m_heldFolder.reset();
            folders->forget();
            reach();
            continue;
        }
        if (m_fd < 0 && (errno != EEXIST || attempt >= 8)) {
            const int error = errno;
            if (!m_heldFolder)
                ::close(m_folder);
            fail("Failed to create file", error, m_temporary);
        }
    }
}

TargetFileWriter::~TargetFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temporary.empty())
        ::unlinkat(m_folder, m_temporary.filename().c_str(), 0);
    if (!m_heldFolder)
        ::close(m_folder);
}

void TargetFileWriter::fail(const char* message, int error, const path& which)
{
    throw FileException(message, qx::tools::widen(which.string()), std::wstring(), ErrorCodes::fromErrno(error));
}

void TargetFileWriter::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Failed to write to destination", errno, m_target);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        m_written += static_cast<std::uint64_t>(n);
    }
}

void TargetFileWriter::copyFrom(int in, const path& source)
{
    // The kernel copies within the page cache (or shares blocks) where it
    // can; otherwise the bytes go through one buffer.
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, m_fd, nullptr, 1 << 30, 0);
            if (n > 0) {
                m_written += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n == 0)
                return;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP && errno != EBADF)
                fail("Failed to copy file", errno, m_target);
            kernelCopy = false;
            buffer.resize(kBlock);
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Failed to copy file", errno, source);
        }
        if (n == 0)
            return;
        write(buffer.data(), static_cast<std::size_t>(n));
    }
}

std::shared_ptr<qx::dao::IOutputStream> TargetFileWriter::outputStream()
{
    return std::make_shared<WriterStream>(*this);
}

void TargetFileWriter::setTimes(std::time_t modification, std::time_t access)
{
    struct timespec times[2];
    times[0].tv_sec = access;
    times[0].tv_nsec = access == static_cast<std::time_t>(-1) ? UTIME_OMIT : 0;
    times[1].tv_sec = modification;
    times[1].tv_nsec = modification == static_cast<std::time_t>(-1) ? UTIME_OMIT : 0;
    // Times that cannot be set leave the file as written.
    ::futimens(m_fd, times);
}

void TargetFileWriter::nameUnnamed(const std::string& targetName)
{
    const std::shared_ptr<qx::platform::FileSystem> fileSystem = qx::platform::Env::fileSystem();
    // Where nothing lies, the file takes its name at once (a link never
    // replaces anything).
    int error = fileSystem->linkUnnamed(m_fd, m_folder, targetName);
    if (error == 0) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            error = errno;
            // What the device refused to keep must not stand as the restored file.
            ::unlinkat(m_folder, targetName.c_str(), 0);
            fail("Failed to write to destination", error, m_target);
        }
        m_committed = true;
        return;
    }
    if (error != EEXIST)
        fail("Failed to restore file", error, m_target);
    // Something lies there: the file takes a temporary name beside it, from
    // which it replaces that (below), as a file written under that name.
    for (int attempt = 0;; ++attempt) {
        const path temporary = qx::filedao::PartialFileName::make(m_target);
        error = fileSystem->linkUnnamed(m_fd, m_folder, temporary.filename().string());
        if (error == 0) {
            m_temporary = temporary;
            return;
        }
        if (error != EEXIST || attempt >= 8)
            fail("Failed to create file", error, temporary);
    }
}

void TargetFileWriter::commit()
{
    // A file system that keeps no modes (vfat) refuses or ignores this.
    ::fchmod(m_fd, m_mode);
    const std::string targetName = m_target.filename().string();
    if (m_temporary.empty())
        nameUnnamed(targetName);
    if (m_committed)
        return;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail("Failed to write to destination", errno, m_target);
    const std::string temporaryName = m_temporary.filename().string();
    const char* const temporary = temporaryName.c_str();
    const char* const target = targetName.c_str();
    // Where nothing lies, the file takes its name at once.
    if (::renameat2(m_folder, temporary, m_folder, target, RENAME_NOREPLACE) == 0) {
        m_committed = true;
        return;
    }
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS)
        fail("Failed to restore file", errno, m_target);
    struct stat st;
    if (::fstatat(m_folder, target, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A folder there is left alone; a link is replaced by the file, never
        // written through.
        if (S_ISDIR(st.st_mode))
            fail("Failed to restore file: a folder is in its place", EISDIR, m_target);
        // The old file must not be lost to a crash: the new data is on the
        // device before it is replaced.
        const int written = ::openat(m_folder, temporary, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (written < 0)
            fail("Failed to write to destination", errno, m_target);
        const int synced = ::fdatasync(written) == 0 ? 0 : errno;
        ::close(written);
        if (synced != 0)
            fail("Failed to write to destination", synced, m_target);
    }
    if (::renameat(m_folder, temporary, m_folder, target) != 0)
        fail("Failed to restore file", errno, m_target);
    m_committed = true;
}

} // namespace restore
} // namespace qx
