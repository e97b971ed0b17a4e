#pragma once
// The running processes of the current user. Thread-safe, stateless.

#include <string>
#include <vector>

namespace qx {
namespace platform {

struct ProcessInfo {
    int pid = 0;
    std::string executable; // byte path of the program file
};

class Processes {
public:
    virtual ~Processes() = default;

    // Processes of the calling user, except the calling process, in the
    // system's order (ascending ids). A process whose program cannot be read
    // is left out.
    virtual std::vector<ProcessInfo> listOwn() = 0;
    // Sends a signal; answers errno (0 when delivered).
    virtual int sendSignal(int pid, int signal) = 0;
    // False once the process has ended (also while it waits to be reaped).
    virtual bool isRunning(int pid) = 0;
};

} // namespace platform
} // namespace qx
