/*
 * Supplies the descriptor that the base stream writes to. With a descriptor given at construction,
 * makeFileDescriptor checks the path and hands that one over; otherwise it opens the path by name.
 */
#include "diskfiledao/OutputDiskFileStream.h"

#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace qx {
namespace diskfiledao {

OutputDiskFileStream::OutputDiskFileStream(const path& file, bool verify)
    : AbstractOutputDiskFileStream(file, verify)
{
}

OutputDiskFileStream::OutputDiskFileStream(const qx::filedao::File& file, bool verify)
    : AbstractOutputDiskFileStream(file, verify)
{
}

// The sink closes `created`, so the caller must not. An empty `lookedFor` means the file's own
// path is looked at.
OutputDiskFileStream::OutputDiskFileStream(const path& file, bool verify, int created,
                                           std::function<bool()> lookAgain, const path& lookedFor)
    : AbstractOutputDiskFileStream(file, verify)
    , m_created(std::make_shared<boost::iostreams::file_descriptor_sink>(created, boost::iostreams::close_handle))
    , m_lookAgain(std::move(lookAgain))
    , m_lookedFor(lookedFor.empty() ? file : lookedFor)
{
}

OutputDiskFileStream::~OutputDiskFileStream() = default;

std::shared_ptr<boost::iostreams::file_descriptor_sink> OutputDiskFileStream::makeFileDescriptor(const path& file,
                                                                                                 bool) const
{
    if (m_created) {
        // The descriptor outlives a device taken away since (a lazy unmount
        // keeps it writable): the path must still lead to a file, as the
        // open it replaces would have found.
        struct stat st;
        // Without a callback the look is always made; a callback answering false skips it. A
        // symbolic link is looked at itself, not its target.
        if ((!m_lookAgain || m_lookAgain()) && ::fstatat(AT_FDCWD, m_lookedFor.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw qx::tools::FileException("Failed to open file", qx::tools::widen(file.string()), std::wstring(),
                                           qx::platform::ErrorCodes::fromErrno(errno));
        // The move empties m_created, so the descriptor is handed out once; a second call would
        // open the path by name.
        return std::move(m_created);
    }
    return qx::tools::FileSystemTools::getOutStream(qx::tools::widenPath(file.string()));
}

} // namespace diskfiledao
} // namespace qx
