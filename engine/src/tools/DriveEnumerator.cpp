#include "tools/DriveEnumerator.h"

#include "dbg/Log.h"
#include "platform/VolumesEnv.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <algorithm>
#include <cwctype>

namespace qx {
namespace tools {

std::mutex DriveEnumerator::mutex_;
std::map<std::string, Drive> DriveEnumerator::driveList_;

namespace {

std::wstring upper(std::wstring s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return s;
}

} // namespace

namespace {

// One volume that the platform reports: trimmed and named as the drive list
// shows it, then added to `drives` unless its mount path is empty, already
// listed, or not text.
void DiskAppearedCallback(const platform::VolumeDescription& v, std::map<std::string, Drive>& drives)
{
    QX_LOG_FUNCTION(log);
    std::string path = v.mountPath;
    std::string name = v.label;
    if (name.empty()) {
        std::string trimmed = path;
        if (trimmed.size() > 1 && trimmed.back() == '/')
            trimmed.pop_back();
        const std::string::size_type slash = trimmed.rfind('/');
        name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    }
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const Drive::drive_t type = static_cast<Drive::drive_t>(v.type);
    const bool isSystemDisk = path == "/";
    log << "currentDrive(" << path << "," << name << "," << v.model << "," << type << "," << v.serial << ","
        << v.vendorId << "," << v.productId << "," << v.fileSystem << "," << isSystemDisk << ")";
    if (path.empty() || drives.count(path))
        return;
    std::wstring widePath;
    try {
        widePath = widenPath(path);
    } catch (const FileException&) {
        return; // a mount path that is not text cannot be named to the user or the catalogue
    }
    drives[path] = Drive(widePath, widen(name), widen(v.model), type, widen(v.serial), widen(v.vendorId),
                         widen(v.productId), upper(widen(v.fileSystem)), isSystemDisk);
}

} // namespace

std::vector<Drive> DriveEnumerator::enumerate() const
{
    QX_LOG_FUNCTION(log);
    std::lock_guard<std::mutex> lock(mutex_);
    driveList_.clear();
    for (const platform::VolumeDescription& v : platform::VolumesEnv::volumes()->mountedVolumes())
        DiskAppearedCallback(v, driveList_);
    std::vector<Drive> drives;
    drives.reserve(driveList_.size());
    for (const auto& entry : driveList_)
        drives.push_back(entry.second);
    driveList_.clear();
    return drives;
}

} // namespace tools
} // namespace qx
