#pragma once
// One drive of the drive list, as callers see it. Plain value; fields are
// read directly. Any thread.

#include "tools/Drive.h"

#include <string>

namespace qx {
namespace tools {

class LogicalDrive {
public:
    typedef Drive::drive_t drive_t;

    LogicalDrive() = default;
    LogicalDrive(const std::wstring& path, const std::wstring& name, const std::wstring& vid, const std::wstring& pid,
                 const std::wstring& serial, drive_t driveType, const std::wstring& description,
                 const std::wstring& fileSystem, bool isSystemDisk);

    // Whether a folder can be made directly under the drive's path now. A
    // volume mounted read-only answers false without being touched; else a
    // folder with a name of its own (".ToRemove_" and a unique part, so it
    // never meets an item already there) is made and removed again. Never
    // throws; any failure answers false.
    bool isWritableDrive() const;

    std::wstring path;
    std::wstring name;
    std::wstring vid;
    std::wstring pid;
    std::wstring serial;
    drive_t driveType = Drive::UNKNOWN;
    std::wstring description;
    std::wstring fileSystem;
    bool isSystemDisk = false;
};

} // namespace tools
} // namespace qx
