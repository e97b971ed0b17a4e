#pragma once
// The attributes of one file as drivers report and apply them. A new record
// has every number 0 and every text empty. Two records are equal when their
// sizes and modification times are equal; the other fields do not count.

#include <boost/filesystem/path.hpp>
#include <cstdint>
#include <string>

namespace qx {
namespace drivers {

class FileAttributes {
public:
    FileAttributes();

    bool operator==(const FileAttributes& other) const;
    bool operator!=(const FileAttributes& other) const;

    // Seconds since 1970-01-01 UTC.
    long lastWriteTime;
    long lastAccessTime;
    long creationTime;
    // Bytes.
    std::uint64_t size;
    // The file's name, from drivers that know it.
    std::wstring name;
    // Where the content of a catalogued file really lies.
    boost::filesystem::path externUri;
    // The file's row id in a catalogue, as text.
    std::string catalogID;
    // MD5 of the content, 32 lower-case hexadecimal digits, or empty.
    std::string md5;
};

} // namespace drivers
} // namespace qx
