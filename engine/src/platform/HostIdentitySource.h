#pragma once
// Where the computer's identity comes from: the raw machine identifier of
// the system. It must never leave the engine as it is (callers store only a
// keyed hash of it). Thread-safe, stateless.

#include <string>

namespace qx {
namespace platform {

class HostIdentitySource {
public:
    virtual ~HostIdentitySource() = default;

    // Raw bytes of the machine identifier; answers errno (0 when read).
    virtual int readMachineId(std::string& out) = 0;
    // A second, weaker source used when there is no machine identifier.
    virtual std::string hostName() = 0;
};

} // namespace platform
} // namespace qx
