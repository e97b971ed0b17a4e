/*
 * Lists the mounted drives with their descriptions and answers questions about size and write
 * access. mountedVolumes() takes the drive mounts from the kernel's table, fetches udev properties
 * for those on a device, and hands both to LinuxVolumeRules. The watch object uses the same
 * currentDriveMounts(), so both agree on what a drive is. space() and isReadOnly() return 0 or an
 * errno value.
 */
#include "platform/linux/LinuxVolumes.h"

#include "platform/linux/LinuxVolumeWatch.h"

#include <cerrno>
#include <fstream>
#include <libudev.h>
#include <sstream>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace qx {
namespace platform {

namespace {

// One deleter serves both udev handle types, picked by overload.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

std::string sysattr(udev_device* dev, const char* name)
{
    // A missing attribute gives a null pointer, which std::string must not be built from.
    const char* v = udev_device_get_sysattr_value(dev, name);
    return v ? v : "";
}

} // namespace

std::vector<MountEntry> LinuxVolumes::currentDriveMounts()
{
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    return LinuxVolumeRules::driveMounts(MountInfo::parse(text.str()));
}

UdevProperties LinuxVolumes::deviceProperties(unsigned major, unsigned minor)
{
    UdevProperties props;
    if (major == 0)
        return props;
    // Declared before the device, so the device is released first and the context last.
    std::unique_ptr<udev, UdevDeleter> u(udev_new());
    if (!u)
        return props;
    std::unique_ptr<udev_device, UdevDeleter> dev(udev_device_new_from_devnum(u.get(), 'b', makedev(major, minor)));
    if (!dev)
        return props;
    for (udev_list_entry* e = udev_device_get_properties_list_entry(dev.get()); e; e = udev_list_entry_get_next(e)) {
        const char* name = udev_list_entry_get_name(e);
        const char* value = udev_list_entry_get_value(e);
        if (name && value)
            props[name] = value;
    }
    // Without udevd's database the USB device's own attributes still tell
    // the bus, the ids and the serial. The parent is owned by dev.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device");
    if (usb) {
        // emplace() leaves existing keys alone, so values from the udev database win over these
        // raw attributes.
        props.emplace("ID_BUS", "usb");
        props.emplace("ID_VENDOR_ID", sysattr(usb, "idVendor"));
        props.emplace("ID_MODEL_ID", sysattr(usb, "idProduct"));
        const std::string serial = sysattr(usb, "serial");
        if (!serial.empty())
            props.emplace("ID_SERIAL_SHORT", serial);
    } else if (props.find("ID_BUS") == props.end()) {
        // Only a device with no known bus gets here. typeOf() needs ID_BUS, or an NVMe path, to
        // call a drive Fixed.
        if (udev_device_get_parent_with_subsystem_devtype(dev.get(), "nvme", nullptr))
            props["ID_BUS"] = "nvme";
        else if (udev_device_get_parent_with_subsystem_devtype(dev.get(), "scsi", "scsi_device"))
            props["ID_BUS"] = "scsi";
    }
    return props;
}

std::vector<VolumeDescription> LinuxVolumes::mountedVolumes()
{
    std::vector<VolumeDescription> volumes;
    for (const MountEntry& e : currentDriveMounts()) {
        // A source such as "//server/share" has no udev device. It is described with empty
        // properties, so its type rests on the file system alone.
        const bool onDevice = e.source.compare(0, 5, "/dev/") == 0;
        volumes.push_back(LinuxVolumeRules::describe(e, onDevice ? deviceProperties(e.major, e.minor) : UdevProperties()));
    }
    return volumes;
}

int LinuxVolumes::space(const std::string& path, std::uint64_t& capacity, std::uint64_t& available)
{
    struct statvfs st;
    // On failure errno is returned and the output arguments are left untouched.
    if (::statvfs(path.c_str(), &st) != 0)
        return errno;
    // Blocks are counted in units of f_frsize, not f_bsize. The cast comes first so the product is
    // made in 64 bits: 2,000,000 blocks of 4096 bytes are 8,192,000,000 bytes, too many for 32.
    capacity = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    // f_bavail leaves out blocks reserved for privileged users, so capacity minus available can
    // exceed the space in use.
    available = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    return 0;
}

int LinuxVolumes::isReadOnly(const std::string& path, bool& readOnly)
{
    struct statvfs st;
    if (::statvfs(path.c_str(), &st) != 0)
        return errno;
    readOnly = (st.f_flag & ST_RDONLY) != 0;
    return 0;
}

std::unique_ptr<VolumeWatch> LinuxVolumes::watch() { return std::unique_ptr<VolumeWatch>(new LinuxVolumeWatch()); }

} // namespace platform
} // namespace qx
