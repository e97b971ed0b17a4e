/*
 * Reads a machine identifier from the first of two files that yields one, and the host name
 * through gethostname, keeping no state between calls.
 */
#include "platform/linux/LinuxHostIdentitySource.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace qx {
namespace platform {

int LinuxHostIdentitySource::readMachineId(std::string& out)
{
    int err = ENOENT;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            // A failed open may leave errno at zero, which would read as success to the caller.
            err = errno ? errno : ENOENT;
            continue;
        }
        out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\r'))
            out.pop_back();
        if (!out.empty())
            return 0;
        err = ENOENT; // an empty file is what a first boot leaves
    }
    return err;
}

std::string LinuxHostIdentitySource::hostName()
{
    // The last byte is withheld from gethostname, so a cut name still ends in zero.
    char buf[256] = {};
    if (::gethostname(buf, sizeof(buf) - 1) != 0)
        return std::string();
    return buf;
}

} // namespace platform
} // namespace qx
