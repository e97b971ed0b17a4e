/*
 * Reads a local file through a descriptor that a subclass supplies in makeFileDescriptor. read and
 * getSize both reach it through open, which they call only while no descriptor is held. The
 * descriptor, size and status are mutable because getSize is const yet may be the call that opens.
 * A standard exception from the subclass leaves open as a FileException with one opening text and
 * an error code.
 */
#include "diskfiledao/AbstractInputDiskFileStream.h"

#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <cerrno>
#include <unistd.h>

namespace qx {
namespace diskfiledao {

namespace {
const char kReadFailed[] = "Failed to read from source";

std::wstring messagePath(const boost::filesystem::path& p)
{
    return qx::tools::widen(p.string());
}
} // namespace

AbstractInputDiskFileStream::AbstractInputDiskFileStream(const path& file)
    : m_path(file)
{
}

AbstractInputDiskFileStream::~AbstractInputDiskFileStream() = default;

// A throw leaves m_file empty, so the next read or getSize tries the whole opening again.
void AbstractInputDiskFileStream::open() const
{
    struct stat status;
    try {
        m_file = makeFileDescriptor(m_path, status);
    } catch (const qx::tools::FileException& e) {
        // Keeps the refusal's own text when it says more than the usual one.
        const std::string what = e.what();
        // Only the first line of the text is kept, so details after a newline are dropped. The
        // minus one leaves the literal's closing null out of the comparison.
        const std::string message = what.compare(0, sizeof(kReadFailed) - 1, kReadFailed) == 0
                                        ? what.substr(0, what.find('\n'))
                                        : std::string(kReadFailed);
        throw qx::tools::FileException(message, messagePath(m_path), std::wstring(), e.getErrorCode());
    } catch (const std::exception&) {
        throw qx::tools::FileException(kReadFailed, messagePath(m_path), std::wstring(),
                                       qx::platform::ErrorCodes::kIo);
    }
    m_size = status.st_size;
    m_status = status;
}

int AbstractInputDiskFileStream::read(char* buffer, int count)
{
    if (count <= 0 || buffer == nullptr)
        return 0;
    if (!m_file)
        open();
    for (;;) {
        const ssize_t n = ::read(m_file->handle(), buffer, static_cast<size_t>(count));
        if (n > 0)
            return static_cast<int>(n);
        // The end of the file becomes -1 because 0 already answers an empty request.
        if (n == 0)
            return -1;
        if (errno == EINTR)
            continue;
        throw qx::tools::FileException(kReadFailed, messagePath(m_path), std::wstring(),
                                       qx::platform::ErrorCodes::fromErrno(errno));
    }
}

unsigned long AbstractInputDiskFileStream::getSize() const
{
    if (!m_file) {
        try {
            open();
        } catch (const std::exception&) {
            // The first read says why.
            return 0;
        }
    }
    return static_cast<unsigned long>(m_size);
}

} // namespace diskfiledao
} // namespace qx
