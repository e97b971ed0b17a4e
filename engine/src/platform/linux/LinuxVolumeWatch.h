#pragma once
// Hears volumes come and go: one poll over /proc/self/mountinfo (the kernel
// flags POLLPRI when the mount table of this mount namespace changes), a udev
// monitor of block devices (a device pulled out while still mounted), and an
// eventfd that stop() writes. Every wake-up compares the drive mounts with
// those known: a new mount point is "added", one that is gone "removed". A
// block device that udev reports removed while its mount remains is
// "removed" at once and not reported again when its mount finally goes.
//
// The known set is taken when the watch is made, so a volume mounted between
// making and running is still reported. run() on one thread; stop() from any.

#include "platform/Volumes.h"

#include <map>
#include <set>
#include <string>

struct udev;
struct udev_monitor;

namespace qx {
namespace platform {

class LinuxVolumeWatch : public VolumeWatch {
public:
    LinuxVolumeWatch();
    ~LinuxVolumeWatch() override;
    LinuxVolumeWatch(const LinuxVolumeWatch&) = delete;
    LinuxVolumeWatch& operator=(const LinuxVolumeWatch&) = delete;

    void run(const std::function<void(const VolumeChange&)>& report) override;
    void stop() override;

private:
    void rescan(const std::function<void(const VolumeChange&)>& report);
    void deviceEvents(const std::function<void(const VolumeChange&)>& report);

    int stopFd_ = -1;
    int mountFd_ = -1;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::map<std::string, unsigned long long> known_; // mount point -> device number
    std::set<std::string> gone_;                      // reported removed, mount still listed
};

} // namespace platform
} // namespace qx
