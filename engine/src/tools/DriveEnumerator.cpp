#include "tools/DriveEnumerator.h"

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

std::vector<Drive> DriveEnumerator::enumerate() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    driveList_.clear();
    for (const platform::VolumeDescription& v : platform::VolumesEnv::volumes()->mountedVolumes()) {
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
        if (path.empty() || driveList_.count(path))
            continue;
        std::wstring widePath;
        try {
            widePath = widenPath(path);
        } catch (const FileException&) {
            continue; // a mount path that is not text cannot be named to the user or the catalogue
        }
        driveList_[path] = Drive(widePath, widen(name), widen(v.model), static_cast<Drive::drive_t>(v.type),
                                 widen(v.serial), widen(v.vendorId), widen(v.productId),
                                 upper(widen(v.fileSystem)), path == "/");
    }
    std::vector<Drive> drives;
    drives.reserve(driveList_.size());
    for (const auto& entry : driveList_)
        drives.push_back(entry.second);
    driveList_.clear();
    return drives;
}

} // namespace tools
} // namespace qx
