#pragma once
// The executable named by /proc/self/exe.

#include "platform/ApplicationLocation.h"

namespace qx {
namespace platform {

class LinuxApplicationLocation : public ApplicationLocation {
  public:
    std::string executablePath() override;
};

} // namespace platform
} // namespace qx
