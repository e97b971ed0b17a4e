#pragma once
// One line of /proc/<pid>/mountinfo, and the reader of that table. Texts are
// given with the kernel's octal escapes (\040 for a space, \011, \012, \134)
// replaced by the bytes they stand for. Stateless; any thread.

#include <string>
#include <vector>

namespace qx {
namespace platform {

struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;       // the folder of the file system that is mounted ("/" for all of it)
    std::string mountPoint;
    std::string mountOptions;
    std::string fsType;     // "ext4", "fuse.sshfs", ...
    std::string source;     // "/dev/sdb1", "//server/share", "tmpfs", ...
    std::string superOptions;
};

class MountInfo {
public:
    // Lines that do not have the table's shape are skipped.
    static std::vector<MountEntry> parse(const std::string& text);
    static std::string unescape(const std::string& field);
};

} // namespace platform
} // namespace qx
