#pragma once
// Programs through posix_spawn with an argument vector; the desktop through
// xdg-open, given the path as its one argument.

#include "platform/Launcher.h"

namespace qx {
namespace platform {

class LinuxLauncher : public Launcher {
public:
    int run(const std::string& program, const std::vector<std::string>& args, int& exitStatus) override;
    bool openWithDesktop(const std::string& path) override;
};

} // namespace platform
} // namespace qx
