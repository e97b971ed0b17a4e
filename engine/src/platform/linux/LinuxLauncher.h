#pragma once
// Programs through posix_spawn with an argument vector; the desktop through
// xdg-open, given the path as its one argument. A detached start forks
// twice (the grandchild is adopted by the system) and learns of a failed
// chdir or exec through a close-on-exec pipe.

#include "platform/Launcher.h"

namespace qx {
namespace platform {

class LinuxLauncher : public Launcher {
public:
    int run(const std::string& program, const std::vector<std::string>& args, int& exitStatus) override;
    int startDetached(const std::string& program, const std::vector<std::string>& args,
                      const std::string& workingFolder) override;
    bool openWithDesktop(const std::string& path) override;
};

} // namespace platform
} // namespace qx
