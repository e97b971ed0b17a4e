#include "tools/LogicalDrive.h"

#include "dbg/Log.h"
#include "platform/VolumesEnv.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>

namespace qx {
namespace tools {

LogicalDrive::LogicalDrive(const std::wstring& path, const std::wstring& name, const std::wstring& vid,
                           const std::wstring& pid, const std::wstring& serial, drive_t driveType,
                           const std::wstring& description, const std::wstring& fileSystem, bool isSystemDisk)
    : path(path), name(name), vid(vid), pid(pid), serial(serial), driveType(driveType), description(description),
      fileSystem(fileSystem), isSystemDisk(isSystemDisk)
{
}

bool LogicalDrive::isWritableDrive() const
{
    QX_LOG_FUNCTION(log);
    try {
        const std::string root = narrowPath(path);
        bool readOnly = true;
        if (platform::VolumesEnv::volumes()->isReadOnly(root, readOnly) != 0 || readOnly)
            return false;
        namespace fs = boost::filesystem;
        const fs::path probe = fs::path(root) / fs::unique_path(".ToRemove_%%%%-%%%%-%%%%-%%%%");
        boost::system::error_code ec;
        if (!fs::create_directory(probe, ec) || ec)
            return false;
        fs::remove(probe, ec);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tools
} // namespace qx
