#pragma once
// SHA-256 (FIPS 180-2) digests as lowercase hexadecimal text, two digits per byte.
// Static, stateless: any thread, any number at once.

#include <boost/iostreams/device/file_descriptor.hpp>

#include <string>

namespace qx {
namespace tools {

class Sha256 {
public:
    Sha256() = delete;

    // Hexadecimal text of the first length / 2 bytes (callers pass 64).
    static std::string transformToString(const unsigned char* bytes, unsigned int length);
    static std::string compute(const std::string& bytes);
    // Every byte read from the stream's current place to its end; the
    // stream stays open. A failing read is an exception.
    static std::string compute(boost::iostreams::file_descriptor_source& stream);
    // The file's content; with bypassCache it is read back from the device,
    // not from the page cache (to verify what was written). A file that
    // cannot be opened or read is a FileException; it is never created.
    static std::string compute(const std::wstring& path, bool bypassCache);
};

} // namespace tools
} // namespace qx
