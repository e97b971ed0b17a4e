#pragma once
// MD5 (RFC 1321) digests as lowercase hexadecimal text, two digits per byte.
// Static, stateless: any thread, any number at once.

#include <boost/iostreams/device/file_descriptor.hpp>

#include <string>

namespace qx {
namespace tools {

class Md5 {
public:
    Md5() = delete;

    // Hexadecimal text of the first 16 bytes; the length plays no part.
    static std::string transformToString(const unsigned char* bytes, unsigned int length);
    static std::string compute(const std::string& bytes);
    // Every byte read from the stream's current place to its end; the
    // stream stays open. A failing read is an exception.
    static std::string compute(boost::iostreams::file_descriptor_source& stream);
    // The file's content; a file that cannot be opened or read is a
    // FileException, never the digest of no bytes.
    static std::string compute(const std::wstring& path);
};

} // namespace tools
} // namespace qx
