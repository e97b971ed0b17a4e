#include "platform/linux/LinuxApplicationLocation.h"

#include <unistd.h>
#include <vector>

namespace qx {
namespace platform {

std::string LinuxApplicationLocation::executablePath()
{
    // readlink does not say whether it truncated: grow until the answer fits.
    for (size_t size = 1024; size <= 65536; size *= 4) {
        std::vector<char> buffer(size);
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
    }
    return std::string();
}

} // namespace platform
} // namespace qx
