#pragma once
// Small operating-system services that are not about files: environment,
// platform name, other running programs, the desktop, running a program,
// user and computer names, the per-user application data folder. Static,
// no state of its own; none of these operations throws: failures are their
// results.
//
// Proxy discovery asks the system's proxy configuration (environment
// variables, the desktop's settings, a proxy auto-configuration script)
// which proxies a request to the probe address would use, through
// platform::Env::proxyResolver().
//
// Threads: any. The environment is process-wide and not synchronised with
// readers on other threads; terminateProcess and executeSystemCommand block
// the caller (a bounded wait; until the program ends); getSystemProxy blocks
// it for at most the resolver's bound (10 seconds). The probe address is
// kept under a lock.

#include <string>
#include <vector>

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

    // One proxy as the system reports it; its kind (HTTP, HTTPS, SOCKS) is
    // not kept.
    struct Proxy {
        std::string host;
        int port = 0; // 0 when the system gives none
        std::string user;
        std::string password;
    };

    // The proxies for the probe address in the order the system would try
    // them; empty for a direct connection or when nothing is learnt in time.
    static std::vector<Proxy> getSystemProxy();

    // The address asked about ("http://www.example.com/" unless changed).
    static std::string getProxyProbeUrl();
    static void setProxyProbeUrl(const std::string& url);

    // One proxy URL as libproxy gives it ("http://user:pw@host:port", or
    // "host:port" taken as HTTP) to a record; false for a direct connection
    // or a kind that is not a proxy.
    static bool parseProxyUrl(const std::string& url, Proxy& proxy);
};

} // namespace tools
} // namespace qx
