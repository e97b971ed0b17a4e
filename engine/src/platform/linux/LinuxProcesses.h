#pragma once
// Processes read from /proc: the program of each is /proc/<pid>/exe.

#include "platform/Processes.h"

namespace qx {
namespace platform {

class LinuxProcesses : public Processes {
public:
    std::vector<ProcessInfo> listOwn() override;
    int sendSignal(int pid, int signal) override;
    bool isRunning(int pid) override;
};

} // namespace platform
} // namespace qx
