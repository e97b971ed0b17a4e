#pragma once
// The mounted volumes of the computer, their sizes, and a watch that hears
// volumes come and go. Paths are byte paths (UTF-8, as the kernel gives them).
//
// Implementations may be called from any thread at once; a VolumeWatch is
// run by one thread and stopped from any other.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace platform {

// The numbers are those of the engine's drive types.
enum class VolumeType { Unknown = 0, Removable = 2, Fixed = 3, Remote = 4, Cdrom = 5 };

struct VolumeDescription {
    std::string mountPath;  // as mounted, "/" for the root volume
    std::string label;      // volume name; "" when the file system has none
    std::string model;      // device model text; "" when unknown
    VolumeType type = VolumeType::Unknown;
    std::string serial;     // the device's serial number; "" when none
    std::string vendorId;   // USB ids: lowercase hexadecimal, no leading zeros
    std::string productId;
    std::string fileSystem; // file-system name in lower case ("vfat", "ntfs", "nfs4")
};

struct VolumeChange {
    enum Kind { Added, Removed };
    Kind kind = Added;
    std::string mountPath;
};

class VolumeWatch {
public:
    virtual ~VolumeWatch() = default;
    // Blocks until stop(); calls report on the calling thread once for every
    // volume that became mounted or went away since the watch was made. A failure
    // of one source (device events) leaves the others working.
    virtual void run(const std::function<void(const VolumeChange&)>& report) = 0;
    // Any thread, any time (also before run): run() returns soon after.
    virtual void stop() = 0;
};

class Volumes {
public:
    virtual ~Volumes() = default;

    // Every mounted volume that is a drive (pseudo file systems, bind mounts
    // of sub-folders and images are left out), in mount-table order.
    virtual std::vector<VolumeDescription> mountedVolumes() = 0;
    // Total size and the space available to the calling user; errno or 0.
    virtual int space(const std::string& path, std::uint64_t& capacity, std::uint64_t& available) = 0;
    // Whether the file system holding the path is mounted read-only; errno or 0.
    virtual int isReadOnly(const std::string& path, bool& readOnly) = 0;
    virtual std::unique_ptr<VolumeWatch> watch() = 0;
};

} // namespace platform
} // namespace qx
