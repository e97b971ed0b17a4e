#pragma once
// The process-wide network set-up: initialises libcurl once for the process
// and holds the proxy and peer-verification settings every libcurl client of
// the engine applies (applyTo).
//
// At creation the settings are read from the proxy file "trevantproxy.txt"
// of the private temporary folder (FileSystemTools::getTempPath):
//   <curlconfig>
//     <proxy><ip/><port/><user/><password/></proxy>
//     <ssl verifypeer="..."/>
//   </curlconfig>
// The file is read only when it is a regular file (not a link) owned by the
// effective user and writable by nobody else; otherwise it is ignored. A
// `port` without text means 8080; a `port` that is not a number ends the
// reading there (later elements keep their defaults, the proxy stays off).
// The proxy is on when `ip` is not empty. Peer verification stays on unless
// verifypeer is exactly "false" and the process allowed switching it off
// (allowPeerVerificationOffForTesting, which only test programs call: it is
// not exported from the library).
//
// The proxy password is handed to libcurl and never written to the trace.
//
// Threads: getInstance may be called from any thread; the instance is made
// once. The settings are read and changed under the instance's own mutex,
// and applyTo works on one consistent copy of them.

#include <memory>
#include <mutex>
#include <string>

typedef void CURL;

namespace qx {
namespace tools {

class InitCurl {
  public:
    struct Settings {
        bool proxyOn = false;
        std::string proxyHost;
        int proxyPort = 0;
        bool verifyPeer = true;
        std::string proxyUser;
        std::string proxyPassword;
    };

    static std::shared_ptr<InitCurl> getInstance();
    virtual ~InitCurl();

    Settings getSettings() const;
    void setSettings(const Settings& settings);

    // Sets the proxy (with its user and password when given), peer and host
    // verification and the certificate bundle (FileSystemTools::getcacertPath)
    // on a libcurl handle. False when libcurl refused an option.
    bool applyTo(CURL* handle) const;

    // Reads a proxy file into `settings`, which keeps whatever the file does
    // not set. Ignores a file that is missing, not a regular file, not owned
    // by the effective user, writable by others, or too large.
    static void readProxyFile(const std::string& path, Settings& settings);

    static void allowPeerVerificationOffForTesting(bool allow);

    static const char* const kProxyFileName; // "trevantproxy.txt"

  private:
    InitCurl();
    InitCurl(const InitCurl&) = delete;
    InitCurl& operator=(const InitCurl&) = delete;

    mutable std::mutex m_mutex;
    Settings m_settings;
};

} // namespace tools
} // namespace qx
