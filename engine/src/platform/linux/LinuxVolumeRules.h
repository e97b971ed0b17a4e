#pragma once
// Which mounts of the mount table are drives, and what a drive is, from its
// mount entry and the device properties udev keeps for it (the form
// "KEY=VALUE" of `udevadm info --query=property`). Stateless; any thread.
//
// A drive is a mount of the whole of a file system (not a bind of one of its
// folders) that is either on a block device, a network file system, or
// mounted at "/" or below a media root (/media, /run/media, /mnt, /Volumes).
// Kernel pseudo file systems and read-only images (squashfs) never are.
// When several mounts share a mount point only the last one, the one in
// sight, counts; a block device mounted twice counts once, at its first
// mount point.

#include "platform/Volumes.h"
#include "platform/linux/MountInfo.h"

#include <map>
#include <string>
#include <vector>

namespace qx {
namespace platform {

typedef std::map<std::string, std::string> UdevProperties;

class LinuxVolumeRules {
public:
    static bool isPseudoFileSystem(const std::string& fsType);
    static bool isNetworkFileSystem(const std::string& fsType);
    // Strictly below one of the media roots.
    static bool isUnderMediaRoot(const std::string& mountPoint);
    static bool isDriveMount(const MountEntry& entry);
    static std::vector<MountEntry> driveMounts(const std::vector<MountEntry>& table);

    static VolumeDescription describe(const MountEntry& entry, const UdevProperties& properties);
    static VolumeType typeOf(const std::string& fsType, const UdevProperties& properties);

    // "KEY=VALUE" lines; an "E: " prefix (udevadm info's full form) is allowed.
    static UdevProperties parseProperties(const std::string& text);
    // udev's *_ENC values escape bytes as \xNN.
    static std::string decodeUdevText(const std::string& text);
    // "0781" -> "781", "0x0A" -> "a"; "" stays "".
    static std::string hexId(const std::string& text);
};

} // namespace platform
} // namespace qx
