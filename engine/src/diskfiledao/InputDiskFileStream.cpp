#include "diskfiledao/InputDiskFileStream.h"

#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace diskfiledao {

InputDiskFileStream::InputDiskFileStream(const path& file)
    : AbstractInputDiskFileStream(file)
{
}

InputDiskFileStream::~InputDiskFileStream() = default;

std::shared_ptr<boost::iostreams::file_descriptor_source>
InputDiskFileStream::makeFileDescriptor(const path& file, struct stat& st) const
{
    using qx::platform::ErrorCodes;
    const std::wstring wide = qx::tools::widen(file.string());
    // Not blocking while opening: a pipe without a writer would hold the copy
    // for ever. The kind of file is checked on the open descriptor itself.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw qx::tools::FileException("Failed to read from source", wide, std::wstring(),
                                       ErrorCodes::fromErrno(errno));
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        throw qx::tools::FileException("Failed to read from source", wide, std::wstring(), ErrorCodes::fromErrno(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw qx::tools::FileException("Failed to read from source: not a regular file", wide, std::wstring(),
                                       ErrorCodes::kIo);
    }
    // O_NONBLOCK stays: it changes nothing for a regular file.
    return std::make_shared<boost::iostreams::file_descriptor_source>(fd, boost::iostreams::close_handle);
}

} // namespace diskfiledao
} // namespace qx
