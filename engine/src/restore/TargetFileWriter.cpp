#include "restore/TargetFileWriter.h"

#include "filedao/PartialFileName.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

TargetFileWriter::TargetFileWriter(const path& target) : m_target(target)
{
    const path parent = m_target.parent_path();
    if (!parent.empty())
        qx::tools::FileSystemTools::create_directories(qx::tools::widenPath(parent.string()));
    struct stat st;
    if (::lstat(m_target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            fail("Failed to restore file: a folder is in its place", EISDIR, m_target);
        m_replacing = true;
    }
    // The random part makes a clash unlikely; O_EXCL makes it harmless.
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_temporary = qx::filedao::PartialFileName::make(m_target);
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
        if (m_fd < 0 && (errno != EEXIST || attempt >= 8))
            fail("Failed to create file", errno, m_temporary);
    }
}

TargetFileWriter::~TargetFileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

void TargetFileWriter::fail(const char* message, int error, const path& which) const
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
    }
}

void TargetFileWriter::copyFrom(const path& source)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (in < 0)
        fail("Failed to copy file", errno, source);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{in};
    // The kernel copies within the page cache (or shares blocks) where it
    // can; otherwise the bytes go through one buffer.
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernelCopy) {
            const ssize_t n = ::copy_file_range(in, nullptr, m_fd, nullptr, 1 << 30, 0);
            if (n > 0)
                continue;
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

void TargetFileWriter::commit()
{
    if (m_replacing && ::fdatasync(m_fd) != 0)
        fail("Failed to write to destination", errno, m_target);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail("Failed to write to destination", errno, m_target);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        fail("Failed to restore file", errno, m_target);
    m_committed = true;
}

} // namespace restore
} // namespace qx
