/*
 * Turns mount table changes and block device removals into added and removed reports. run() sleeps
 * in poll() and, when woken, first lets deviceEvents() report pulled devices, then lets rescan()
 * compare the current drive mounts with known_. The two share gone_, which holds mount points
 * already reported as removed, so that one loss is not reported twice. A missing mount table
 * descriptor or udev monitor only narrows what is heard, but without the stop descriptor run()
 * returns at once.
 */
#include "platform/linux/LinuxVolumeWatch.h"

#include "platform/linux/LinuxVolumes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace qx {
namespace platform {

namespace {

// Packed with makedev() so that it can be compared with the device number udev gives in
// deviceEvents().
unsigned long long deviceNumber(const MountEntry& e)
{
    return static_cast<unsigned long long>(makedev(e.major, e.minor));
}

} // namespace

LinuxVolumeWatch::LinuxVolumeWatch()
{
    stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // This descriptor is only polled. The table itself is read afresh by currentDriveMounts() on
    // each scan.
    mountFd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    udev_ = udev_new();
    if (udev_) {
        // The "udev" source delivers events after udevd has handled them. If the filter or the
        // start fails, the monitor is dropped and run() goes on with the mount table.
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (monitor_ && (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr) < 0 ||
                         udev_monitor_enable_receiving(monitor_) < 0)) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    for (const MountEntry& e : LinuxVolumes::currentDriveMounts())
        known_[e.mountPoint] = deviceNumber(e);
}

LinuxVolumeWatch::~LinuxVolumeWatch()
{
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
    if (mountFd_ >= 0)
        ::close(mountFd_);
    if (stopFd_ >= 0)
        ::close(stopFd_);
}

void LinuxVolumeWatch::stop()
{
    // An eventfd takes writes of exactly eight bytes, hence the fixed width.
    const std::uint64_t one = 1;
    if (stopFd_ >= 0 && ::write(stopFd_, &one, sizeof(one)) < 0) {
        // The counter is already non-zero: a stop is pending anyway.
    }
}

void LinuxVolumeWatch::run(const std::function<void(const VolumeChange&)>& report)
{
    if (stopFd_ < 0)
        return;
    for (;;) {
        pollfd fds[3];
        nfds_t n = 0;
        fds[n++] = pollfd{stopFd_, POLLIN, 0};
        // The positions depend on which descriptors exist. Without mountFd_, the monitor moves to
        // slot 1 and mountIndex equals udevIndex, so every later use of an index also tests its
        // descriptor.
        const nfds_t mountIndex = n;
        if (mountFd_ >= 0)
            fds[n++] = pollfd{mountFd_, POLLPRI, 0};
        const nfds_t udevIndex = n;
        if (monitor_)
            fds[n++] = pollfd{udev_monitor_get_fd(monitor_), POLLIN, 0};
        if (::poll(fds, n, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The counter is never read back, so a stop() made before run() still counts, and every
        // later run() returns at once too.
        if (fds[0].revents)
            return;
        // Must run before rescan(): it fills gone_, which rescan() consults before reporting a
        // removal.
        if (monitor_ && fds[udevIndex].revents)
            deviceEvents(report);
        if ((mountFd_ >= 0 && fds[mountIndex].revents) || (monitor_ && fds[udevIndex].revents))
            rescan(report);
    }
}

void LinuxVolumeWatch::deviceEvents(const std::function<void(const VolumeChange&)>& report)
{
    while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(dev);
        const unsigned long long devnum = static_cast<unsigned long long>(udev_device_get_devnum(dev));
        if (action && std::strcmp(action, "remove") == 0 && devnum != 0) {
            for (const auto& k : known_) {
                // insert() succeeds only for a mount point not yet in gone_, so repeated remove
                // events give one report.
                if (k.second == devnum && gone_.insert(k.first).second)
                    report(VolumeChange{VolumeChange::Removed, k.first});
            }
        }
        udev_device_unref(dev);
    }
}

void LinuxVolumeWatch::rescan(const std::function<void(const VolumeChange&)>& report)
{
    std::map<std::string, unsigned long long> now;
    for (const MountEntry& e : LinuxVolumes::currentDriveMounts())
        now[e.mountPoint] = deviceNumber(e);
    for (const auto& k : known_) {
        if (now.find(k.first) != now.end())
            continue;
        // erase() returns 1 when deviceEvents() has already reported this loss. The mark is used
        // up here, so a later mount at the same place starts clean.
        if (gone_.erase(k.first) == 0)
            report(VolumeChange{VolumeChange::Removed, k.first});
    }
    for (const auto& m : now) {
        const auto old = known_.find(m.first);
        if (old == known_.end()) {
            report(VolumeChange{VolumeChange::Added, m.first});
        } else if (old->second != m.second) {
            // Another volume now sits on the same mount point.
            if (gone_.erase(m.first) == 0)
                report(VolumeChange{VolumeChange::Removed, m.first});
            report(VolumeChange{VolumeChange::Added, m.first});
        }
    }
    // Replaced only after both loops, which need the old state to compare against.
    known_.swap(now);
}

} // namespace platform
} // namespace qx
