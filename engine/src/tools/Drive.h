#pragma once
// One mounted volume as the enumeration finds it. Plain value; ordered by
// path alone (code point by code point, a prefix first).

#include <string>

namespace qx {
namespace tools {

class Drive {
public:
    enum drive_t { UNKNOWN = 0, INVALID = 1, REMOVABLE = 2, FIXED = 3, REMOTE = 4, CDROM = 5, RAMDISK = 6 };

    Drive() = default;
    Drive(const std::wstring& path, const std::wstring& name, const std::wstring& model, drive_t driveType,
          const std::wstring& serial, const std::wstring& vid, const std::wstring& pid,
          const std::wstring& fileSystem, bool isSystemDisk);

    bool operator<(const Drive& other) const { return path < other.path; }

    std::wstring path; // no trailing "/" ("/" for the root volume)
    std::wstring name;
    std::wstring model;
    drive_t driveType = UNKNOWN;
    std::wstring serial;
    std::wstring vid;
    std::wstring pid;
    std::wstring fileSystem; // upper case
    bool isSystemDisk = false;
};

} // namespace tools
} // namespace qx
