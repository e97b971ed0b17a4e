#pragma once
// Writes one file of the local disk for a copy. The file is created (or
// truncated) on the first write, so a stream that is stopped or dropped
// before writing never touches the disk.
//
// - write(data, count) writes all count bytes and answers count; a count of
//   0 still creates the file (an empty source gives an empty destination).
// - stop() may come from any thread while another one writes: every later
//   write throws qx::tools::FileException "operation stopped" with code 4
//   (interrupted). The flag is atomic; nothing else is shared.
// - Other failures are qx::tools::FileException "Failed to write to
//   destination" with the path and the system's error number as the
//   engine's code, so a full disk is 28 and a read-only file system 30.
// - This stream computes no digest: both getLastStream... answer "".
// - setTimesOnClose(access, modification): the file opened by this stream
//   gets these two times on its descriptor just before it is closed (when
//   the stream is destroyed; a failure leaves the file's own times).
// - keepSourceStatus(status): the same with the source's access and
//   modification times (whole seconds), and before them the source's
//   permission bits, set-id bits dropped and always the owner's read and
//   write (the backup reads its copies back); a volume that keeps no modes
//   refuses them and the file stays as made.
// The file is closed when the stream is destroyed. Apart from stop(), one
// thread at a time.

#include "dao/IOutputStream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <boost/filesystem/path.hpp>
#include <boost/iostreams/device/file_descriptor.hpp>
#include <memory>
#include <sys/stat.h>

namespace qx {
namespace filedao {
class File;
}

namespace diskfiledao {

class AbstractOutputDiskFileStream : public qx::dao::IOutputStream {
public:
    typedef boost::filesystem::path path;

    AbstractOutputDiskFileStream(const path& file, bool verify);
    // The item's full path.
    AbstractOutputDiskFileStream(const qx::filedao::File& file, bool verify);
    ~AbstractOutputDiskFileStream() override;

    int write(const char* data, int count) override;
    void stop() override;
    std::string getLastStreamSHA256() const override;
    std::string getLastStreamMD5() const override;

    const path& getPath() const { return m_path; }
    bool isVerified() const { return m_verify; }
    void setTimesOnClose(const struct timespec& accessed, const struct timespec& modified);
    bool keepsSourceTimes() const override { return m_timed; }
    bool keepSourceStatus(const struct stat& source) override;
    // A file of this many bytes to come: a large one (FileSystem::kDirectFrom)
    // is written past the page cache (FileSystem::setDirect) while the
    // writes are aligned (FileSystem::kDirectAlignment: buffer, length and
    // offset), and through the cache from the first that is not (the tail)
    // or where the file system refuses it. What reaches the file is the
    // same either way; the copy's flush still follows.
    void expectSize(std::uint64_t size);

protected:
    // Creates or truncates the file for writing; the answer owns the descriptor.
    virtual std::shared_ptr<boost::iostreams::file_descriptor_sink> makeFileDescriptor(const path& file,
                                                                                       bool verify) const = 0;

private:
    path m_path;
    std::atomic<bool> m_stopped;
    std::shared_ptr<boost::iostreams::file_descriptor_sink> m_file;
    bool m_verify;
    bool m_timed = false;
    struct timespec m_times[2];
    bool m_moded = false;
    mode_t m_mode = 0;
    // Turns direct writes on or off for this write; false when the write
    // goes through the cache.
    bool directFor(const char* data, std::size_t count);
    void endDirect();
    bool m_directWanted = false;
    bool m_direct = false;
    bool m_directEnded = false;
    std::uint64_t m_offset = 0;
};

} // namespace diskfiledao
} // namespace qx
