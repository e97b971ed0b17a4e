#pragma once
// Names of the user and the computer, as UTF-8 bytes (empty when unknown).
// Thread-safe, stateless.

#include <string>

namespace qx {
namespace platform {

class UserInfo {
public:
    virtual ~UserInfo() = default;

    // The short login name of the effective user.
    virtual std::string loginName() = 0;
    // HOME, or the password database's home folder when HOME is unset.
    virtual std::string homeFolder() = 0;
    // The folder under the home folder that holds per-application data.
    virtual std::string applicationSupportFolder() = 0;
    virtual std::string computerName() = 0;
};

} // namespace platform
} // namespace qx
