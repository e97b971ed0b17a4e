#include "diskfiledao/OutputDiskFileStream.h"

#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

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

OutputDiskFileStream::~OutputDiskFileStream() = default;

std::shared_ptr<boost::iostreams::file_descriptor_sink> OutputDiskFileStream::makeFileDescriptor(const path& file,
                                                                                                 bool) const
{
    return qx::tools::FileSystemTools::getOutStream(qx::tools::widenPath(file.string()));
}

} // namespace diskfiledao
} // namespace qx
