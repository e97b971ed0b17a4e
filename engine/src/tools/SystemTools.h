#pragma once
// Small operating-system services that are not about files: environment,
// platform name, other running programs, the desktop, running a program,
// user and computer names, the per-user application data folder. Static,
// no state of its own; none of these operations throws: failures are their
// results.
//
// Threads: any. The environment is process-wide and not synchronised with
// readers on other threads; terminateProcess and executeSystemCommand block
// the caller (a bounded wait; until the program ends).

#include <string>

namespace qx {
namespace tools {

class SystemTools {
  public:
    SystemTools() = delete;

    // The value, or the empty text when unset or not UTF-8 text.
    static std::wstring resolveEnvVar(const std::wstring& name);
    static void setEnvVar(const std::wstring& name, const std::wstring& value);
    static void removeEnvVar(const std::wstring& name);

    static std::wstring getOSName(); // "mac"

    // Other processes of this user whose program path holds `text` as whole
    // path elements ("Foo.app" matches /x/Foo.app/Contents/MacOS/Foo, not
    // /x/MyFoo.app/...). The calling process never counts.
    static int countRunningProcesses(const std::wstring& text);
    // Ends the first such process: SIGTERM, then SIGKILL when it has not
    // ended after a wait. True when a process matched and was signalled.
    static bool terminateProcess(const std::wstring& text);

    // Empty text, or "Can't open folder \"<path>\"".
    static std::wstring openFolder(const std::wstring& path);
    // Empty text, or "Can't open file \"<path>\"".
    static std::wstring openFile(const std::wstring& path);
    // Runs the program with the arguments (split at single spaces, each
    // percent-decoded as UTF-8; empty text: no arguments) without a shell
    // and waits until it ends. Empty text on exit status 0, else
    // "Can't execute command \"<program>\"".
    static std::wstring executeSystemCommand(const std::wstring& program, const std::wstring& arguments);

    // <application support folder>/<product name>; the empty text without
    // a home folder. The product name is the configuration's "PRODUCTNAME"
    // text (CoreRes, for the current product line and application) without
    // trademark signs; the result ends in "/" when that key has no text.
    static std::wstring getUserAppDataPath();
    static std::wstring getLogonUserName();
    static std::wstring getComputerName(); // empty when unknown
};

} // namespace tools
} // namespace qx
