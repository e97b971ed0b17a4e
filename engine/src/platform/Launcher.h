#pragma once
// Starting programs. Programs always get an argument vector; no shell ever
// sees a path or an argument. Thread-safe, stateless.

#include <string>
#include <vector>

namespace qx {
namespace platform {

class Launcher {
public:
    virtual ~Launcher() = default;

    // Runs the program (an absolute or relative path, not searched in PATH)
    // with the arguments and waits until it ends. Answers errno when it could
    // not be started (0 otherwise); exitStatus is the exit code, or -1 when
    // the program was ended by a signal.
    virtual int run(const std::string& program, const std::vector<std::string>& args,
                    int& exitStatus) = 0;

    // Asks the desktop to open the file or folder with its default
    // application; true when the desktop accepted.
    virtual bool openWithDesktop(const std::string& path) = 0;
};

} // namespace platform
} // namespace qx
