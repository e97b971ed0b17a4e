#pragma once
// The output stream of the local disk driver: creates or truncates its path
// (0666 & ~umask for a new file); a path below the mount root of a volume
// that is not mounted is refused with code 6. Made with a descriptor of the
// file just created empty (`created`, owned from then on), it writes there
// and never opens the path again; before the first write it checks that the
// path still leads to a file (for a file with no name, that the folder it
// is to be named in is still there), unless `lookAgain` says there is no
// need (a temporary renamed, or a file linked, by its path once written, on
// a device whose mounts did not change: the rename is the check). See
// AbstractOutputDiskFileStream.

#include "diskfiledao/AbstractOutputDiskFileStream.h"

#include <functional>

namespace qx {
namespace diskfiledao {

class OutputDiskFileStream : public AbstractOutputDiskFileStream {
public:
    OutputDiskFileStream(const path& file, bool verify);
    OutputDiskFileStream(const qx::filedao::File& file, bool verify);
    // `lookedFor`: what is looked at in the path's place (the folder of a
    // file with no name, which it is to be named in).
    OutputDiskFileStream(const path& file, bool verify, int created, std::function<bool()> lookAgain = nullptr,
                         const path& lookedFor = path());
    ~OutputDiskFileStream() override;

protected:
    std::shared_ptr<boost::iostreams::file_descriptor_sink> makeFileDescriptor(const path& file,
                                                                               bool verify) const override;

private:
    mutable std::shared_ptr<boost::iostreams::file_descriptor_sink> m_created;
    const std::function<bool()> m_lookAgain;
    const path m_lookedFor;
};

} // namespace diskfiledao
} // namespace qx
