#pragma once
// User names from the password database, the home folder from HOME (or the
// password database when HOME is unset), the computer name from the kernel.

#include "platform/UserInfo.h"

namespace qx {
namespace platform {

class LinuxUserInfo : public UserInfo {
public:
    std::string loginName() override;
    std::string homeFolder() override;
    std::string applicationSupportFolder() override;
    std::string computerName() override;
};

} // namespace platform
} // namespace qx
