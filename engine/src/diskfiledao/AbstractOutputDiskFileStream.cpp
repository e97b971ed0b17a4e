/*
 * Writes a local file through a descriptor that a subclass supplies, opened by the first write
 * that finds the stream not stopped. Each write loops until the system has taken all its bytes,
 * and asks before each pass whether the bytes can go past the page cache. That direct mode starts
 * only if expectSize announced a large file, and once ended it stays off for the stream. Times and
 * mode noted beforehand are put on the descriptor in the destructor.
 */
#include "diskfiledao/AbstractOutputDiskFileStream.h"

#include "filedao/File.h"
#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "platform/FileSystem.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace diskfiledao {

using qx::platform::ErrorCodes;
using qx::tools::FileException;

namespace {
const char kWriteFailed[] = "Failed to write to destination";
}

AbstractOutputDiskFileStream::AbstractOutputDiskFileStream(const path& file, bool verify)
    : m_path(file)
    , m_stopped(false)
    , m_verify(verify)
{
}

AbstractOutputDiskFileStream::AbstractOutputDiskFileStream(const qx::filedao::File& file, bool verify)
    : AbstractOutputDiskFileStream(file.getFullPath(), verify)
{
}

// The body runs before the members are released, so the descriptor is still open here. Without a
// write there is no file and nothing to set. Results are ignored: a destructor has nobody to tell.
AbstractOutputDiskFileStream::~AbstractOutputDiskFileStream()
{
    if (!m_file)
        return;
    if (m_moded)
        ::fchmod(m_file->handle(), m_mode);
    if (m_timed)
        ::futimens(m_file->handle(), m_times);
}

// Shares m_times with setTimesOnClose, so the later of the two calls decides the times. For the
// mode, 04755 becomes 0755 and 0444 becomes 0644.
bool AbstractOutputDiskFileStream::keepSourceStatus(const struct stat& source)
{
    m_times[0].tv_sec = source.st_atim.tv_sec;
    m_times[0].tv_nsec = 0;
    m_times[1].tv_sec = source.st_mtim.tv_sec;
    m_times[1].tv_nsec = 0;
    m_timed = true;
    m_mode = (source.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID)) | 0600;
    m_moded = true;
    return true;
}

void AbstractOutputDiskFileStream::setTimesOnClose(const struct timespec& accessed, const struct timespec& modified)
{
    m_times[0] = accessed;
    m_times[1] = modified;
    m_timed = true;
}

int AbstractOutputDiskFileStream::write(const char* data, int count)
{
    // The wide path only for a message: made for every block, it cost more
    // than the write of a small file.
    const auto wide = [this] { return qx::tools::widen(m_path.string()); };
    // Looked at once per call and before the file is opened: a stop that comes during the loop
    // below takes effect at the next write.
    if (m_stopped.load())
        throw FileException("operation stopped", wide(), std::wstring(), ErrorCodes::kInterrupted);
    if (!m_file) {
        try {
            m_file = makeFileDescriptor(m_path, m_verify);
        } catch (const qx::tools::SerializableException& e) {
            throw FileException(kWriteFailed, wide(), std::wstring(), e.getErrorCode());
        } catch (const std::exception&) {
            throw FileException(kWriteFailed, wide(), std::wstring(), ErrorCodes::kIo);
        }
    }
    if (count <= 0 || data == nullptr)
        return 0;
    // The system may take fewer bytes than asked. The rest is then offered again from data + done,
    // and directFor judges it afresh, since a short write can leave an unaligned remainder.
    size_t done = 0;
    const size_t total = static_cast<size_t>(count);
    while (done < total) {
        const bool direct = directFor(data + done, total - done);
        const ssize_t n = ::write(m_file->handle(), data + done, total - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // A file system that takes the flag but not the transfer (its
            // own alignment is larger) gets the same bytes through the cache.
            if (direct && errno == EINVAL) {
                endDirect();
                continue;
            }
            {
                // Saved first, because building the message may change errno.
                const int e = errno;
                throw FileException(kWriteFailed, wide(), std::wstring(), ErrorCodes::fromErrno(e));
            }
        }
        done += static_cast<size_t>(n);
        m_offset += static_cast<std::uint64_t>(n);
    }
    return count;
}

void AbstractOutputDiskFileStream::expectSize(std::uint64_t size)
{
    m_directWanted = size >= qx::platform::FileSystem::kDirectFrom;
}

// Pointer, length and file offset must all be multiples of the alignment. If that were 4096, a
// block of 8192 bytes at offset 0 would go direct, and a tail of 1000 bytes at offset 8192 would
// end the mode. The system flag is set only once, on the first write that qualifies; a refusal
// there is no failure, it just ends the mode.
bool AbstractOutputDiskFileStream::directFor(const char* data, std::size_t count)
{
    if (!m_directWanted || m_directEnded)
        return false;
    const std::size_t align = qx::platform::FileSystem::kDirectAlignment;
    const bool aligned =
        reinterpret_cast<std::uintptr_t>(data) % align == 0 && count % align == 0 && m_offset % align == 0;
    if (!aligned) {
        endDirect();
        return false;
    }
    if (!m_direct) {
        if (qx::platform::Env::fileSystem()->setDirect(m_file->handle(), true) != 0) {
            m_directEnded = true;
            return false;
        }
        m_direct = true;
    }
    return true;
}

// Must run before an unaligned write, since the descriptor may still carry the direct flag. If the
// flag cannot be cleared the write fails with that error.
void AbstractOutputDiskFileStream::endDirect()
{
    // Once the cache has a part of the file, the rest goes there too.
    m_directEnded = true;
    if (!m_direct)
        return;
    m_direct = false;
    if (const int e = qx::platform::Env::fileSystem()->setDirect(m_file->handle(), false))
        throw FileException(kWriteFailed, qx::tools::widen(m_path.string()), std::wstring(), ErrorCodes::fromErrno(e));
}

void AbstractOutputDiskFileStream::stop()
{
    m_stopped.store(true);
}

std::string AbstractOutputDiskFileStream::getLastStreamSHA256() const
{
    return std::string();
}

std::string AbstractOutputDiskFileStream::getLastStreamMD5() const
{
    return std::string();
}

} // namespace diskfiledao
} // namespace qx
