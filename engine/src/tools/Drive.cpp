/*
 * Copies each argument unchanged into its field, so the caller must already have removed the
 * path's trailing slash and put the file system in upper case.
 */
#include "tools/Drive.h"

namespace qx {
namespace tools {

Drive::Drive(const std::wstring& path, const std::wstring& name, const std::wstring& model, drive_t driveType,
             const std::wstring& serial, const std::wstring& vid, const std::wstring& pid,
             const std::wstring& fileSystem, bool isSystemDisk)
    : path(path), name(name), model(model), driveType(driveType), serial(serial), vid(vid), pid(pid),
      fileSystem(fileSystem), isSystemDisk(isSystemDisk)
{
}

} // namespace tools
} // namespace qx
