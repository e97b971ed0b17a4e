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

    // Starts the program (a path, not searched in PATH) detached from the
    // caller: in a session of its own, in the working folder, with the
    // arguments exactly as given (argument zero is the program's path), and
    // not as the caller's child, so nothing is left for the caller to reap.
    // Answers 0 once the program image has replaced the new process, or the
    // errno of the step that failed (the working folder, or the program that
    // could not be run: missing, not executable).
    virtual int startDetached(const std::string& program, const std::vector<std::string>& args,
                              const std::string& workingFolder) = 0;

    // Asks the desktop to open the file or folder with its default
    // application; true when the desktop accepted.
    virtual bool openWithDesktop(const std::string& path) = 0;
};

} // namespace platform
} // namespace qx
