#pragma once
// The input stream of the local disk driver: opens its path read-only (never
// creating it, never blocking on a special file). See AbstractInputDiskFileStream.

#include "diskfiledao/AbstractInputDiskFileStream.h"

namespace qx {
namespace diskfiledao {

class InputDiskFileStream : public AbstractInputDiskFileStream {
public:
    explicit InputDiskFileStream(const path& file);
    ~InputDiskFileStream() override;

protected:
    std::shared_ptr<boost::iostreams::file_descriptor_source> makeFileDescriptor(const path& file,
                                                                                 struct stat& status) const override;
};

} // namespace diskfiledao
} // namespace qx
