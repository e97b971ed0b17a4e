#pragma once
// The machine identifier of systemd (/etc/machine-id, or D-Bus's copy).

#include "platform/HostIdentitySource.h"

namespace qx {
namespace platform {

class LinuxHostIdentitySource : public HostIdentitySource {
public:
    int readMachineId(std::string& out) override;
    std::string hostName() override;
};

} // namespace platform
} // namespace qx
