#pragma once
// Volumes from /proc/self/mountinfo, their device properties from libudev
// (the udev database where udevd keeps one, else the USB device's own
// attributes in sysfs), sizes and the read-only flag from statvfs.

#include "platform/Volumes.h"
#include "platform/linux/LinuxVolumeRules.h"

namespace qx {
namespace platform {

class LinuxVolumes : public Volumes {
public:
    std::vector<VolumeDescription> mountedVolumes() override;
    int space(const std::string& path, std::uint64_t& capacity, std::uint64_t& available) override;
    int isReadOnly(const std::string& path, bool& readOnly) override;
    std::unique_ptr<VolumeWatch> watch() override;

    // The drive mounts of the current mount table (empty when it cannot be read).
    static std::vector<MountEntry> currentDriveMounts();
    static UdevProperties deviceProperties(unsigned major, unsigned minor);
};

} // namespace platform
} // namespace qx
