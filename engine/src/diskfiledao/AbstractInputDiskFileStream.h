#pragma once
// Reads one file of the local disk for a copy. The file is opened on the
// first read, so making a stream costs nothing and a stream that is never
// read never touches the disk.
//
// - read(buffer, count) answers the number of bytes read, -1 at the end of
//   the file (0 for a count of 0 or less).
// - Only a regular file is read: a pipe, socket or device node is refused
//   (it could block the copy for ever or never end) before anything is read.
// - Failures are qx::tools::FileException "Failed to read from source" with
//   the path and the system's error number as the engine's code
//   (platform::ErrorCodes::fromErrno); a refused special file has code 5 and
//   the message "Failed to read from source: not a regular file".
// - getSize() is the file's size in bytes, 0 when it cannot be read. It
//   opens the file (the size is read from the open file, which the reads
//   then use, so the size and the bytes are of the same file).
// The file is closed when the stream is destroyed. One thread at a time.

#include "dao/IInputStream.h"

#include <boost/filesystem/path.hpp>
#include <boost/iostreams/device/file_descriptor.hpp>
#include <memory>
#include <sys/stat.h>

namespace qx {
namespace diskfiledao {

class AbstractInputDiskFileStream : public qx::dao::IInputStream {
public:
    typedef boost::filesystem::path path;

    explicit AbstractInputDiskFileStream(const path& file);
    ~AbstractInputDiskFileStream() override;

    int read(char* buffer, int count) override;
    unsigned long getSize() const override;
    // The status read from the descriptor as the file opened.
    const struct stat* openedStatus() const override { return m_file ? &m_status : nullptr; }

    const path& getPath() const { return m_path; }

protected:
    // Opens the file for reading and fills `status` with its status; the
    // answer owns the descriptor.
    virtual std::shared_ptr<boost::iostreams::file_descriptor_source> makeFileDescriptor(const path& file,
                                                                                         struct stat& status) const = 0;

private:
    // Opens the file once; throws the read failure.
    void open() const;

    path m_path;
    mutable std::shared_ptr<boost::iostreams::file_descriptor_source> m_file;
    mutable off_t m_size = 0;
    mutable struct stat m_status {};
};

} // namespace diskfiledao
} // namespace qx
