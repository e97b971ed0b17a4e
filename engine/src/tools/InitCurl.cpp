/*
 * Reads the proxy file once while the single instance is built, keeps the result as the process's
 * settings, and copies them onto libcurl handles on request. The bytes pass from a checked
 * descriptor through the XML parser into m_settings, which later calls touch only under the mutex.
 * Neither an unreadable file nor a rejected one stops start-up, since the settings then keep their
 * defaults. getInstance must run before a caller makes libcurl handles, because the constructor
 * performs libcurl's global initialisation.
 */
#include "tools/InitCurl.h"

#include "dbg/Log.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/lexical_cast.hpp>
#include <curl/curl.h>
#include <tinyxml.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace tools {

const char* const InitCurl::kProxyFileName = "trevantproxy.txt";

namespace {

std::atomic<bool> s_allowPeerVerificationOff(false);

// 1048576 bytes; a file of exactly this size is still accepted.
const off_t kMaxProxyFileSize = 1 << 20;

// The file's bytes when it is ours alone to write; empty otherwise. Opened
// without following a link and checked on the open descriptor, so the file
// checked is the file read.
bool readTrustedFile(const std::string& path, std::string& bytes)
{
    // O_NONBLOCK keeps the open from hanging when the name belongs to a FIFO without a writer; the
    // S_ISREG test then rejects it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    // fstat comes first so that st is not examined when it was never filled. Mode 0644 passes;
    // 0664 fails on the group write bit.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
              (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 && st.st_size <= kMaxProxyFileSize;
    bytes.clear();
    char buffer[4096];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The limit is tested again here because the file can grow after fstat. A failed read is
        // tested before the cast, which would turn -1 into a huge size.
        if (n < 0 || bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxProxyFileSize))
            ok = false;
        else if (n == 0)
            break;
        else
            bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // On false, bytes may hold a partial read, so the caller must not use it.
    return ok;
}

} // namespace

// The flag is consulted only while a proxy file is parsed, so it has to be set before the first
// getInstance to influence the shared settings.
void InitCurl::allowPeerVerificationOffForTesting(bool allow)
{
    s_allowPeerVerificationOff = allow;
}

void InitCurl::readProxyFile(const std::string& path, Settings& settings)
{
    dbg::Log log("readProxyFile");
    std::string bytes;
    if (!readTrustedFile(path, bytes))
        return;
    TiXmlDocument document;
    try {
        TiXmlTools::parseText(document, bytes, TIXML_DEFAULT_ENCODING);
    } catch (const std::exception& e) {
        log << "The proxy file is refused: " << e.what();
        return;
    }
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "curlconfig")
        return;
    // Values go straight into settings, and proxy is handled before ssl whatever their order in
    // the file. A port such as "80a" therefore returns with the host already stored, but with
    // proxyOn and verifyPeer as they were passed in.
    if (const TiXmlElement* proxy = root->FirstChildElement("proxy")) {
        settings.proxyHost = TiXmlTools::GetElementSimpleElementValue(proxy, "ip", settings.proxyHost, true);
        if (const TiXmlElement* port = proxy->FirstChildElement("port")) {
            const std::string text = TiXmlTools::GetElementSimpleValue(port, std::string("8080"), true);
            try {
                settings.proxyPort = boost::lexical_cast<int>(text.empty() ? std::string("8080") : text);
            } catch (const boost::bad_lexical_cast&) {
                log << "The proxy port is not a number";
                return;
            }
        }
        settings.proxyUser =
            TiXmlTools::GetElementSimpleElementValue(proxy, "user", settings.proxyUser, true);
        settings.proxyPassword =
            TiXmlTools::GetElementSimpleElementValue(proxy, "password", settings.proxyPassword, true);
    }
    if (const TiXmlElement* ssl = root->FirstChildElement("ssl")) {
        const std::string* value = ssl->Attribute(std::string("verifypeer"));
        if (value && *value == "false") {
            if (s_allowPeerVerificationOff)
                settings.verifyPeer = false;
            else
                log << "Peer verification stays on";
        }
    }
    // Derived from the resulting host, so a host already in settings turns the proxy on even when
    // the file names none.
    settings.proxyOn = !settings.proxyHost.empty();
    log << "proxy " << settings.proxyHost << ":" << settings.proxyPort << " user " << settings.proxyUser
        << " password " << dbg::redacted(settings.proxyPassword);
}

InitCurl::InitCurl()
{
    curl_global_init(CURL_GLOBAL_ALL);
    try {
        const std::wstring folder = FileSystemTools::getTempPath();
        readProxyFile(narrowPath(folder) + "/" + kProxyFileName, m_settings);
    } catch (const std::exception&) {
        // No private folder, no proxy file: the defaults stand.
    }
}

InitCurl::~InitCurl()
{
    // Balances the constructor's global initialisation. Code using libcurl during process exit
    // must hold its own shared_ptr to delay this.
    curl_global_cleanup();
}

std::shared_ptr<InitCurl> InitCurl::getInstance()
{
    // Made once, under the runtime's one-time guard; kept until the process ends.
    static const std::shared_ptr<InitCurl> instance(new InitCurl());
    return instance;
}

InitCurl::Settings InitCurl::getSettings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_settings;
}

// Replaces all settings together; handles already configured keep their old options until applyTo
// is called on them again.
void InitCurl::setSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
}

bool InitCurl::applyTo(CURL* handle) const
{
    // Working on a copy means the mutex is not held during the libcurl calls.
    const Settings settings = getSettings();
    bool ok = true;
    if (settings.proxyOn) {
        // The call stands left of "&& ok" so that an earlier failure does not skip it: each option
        // is attempted, and one refusal makes the result false.
        ok = curl_easy_setopt(handle, CURLOPT_PROXY, settings.proxyHost.c_str()) == CURLE_OK && ok;
        ok = curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(settings.proxyPort)) == CURLE_OK &&
             ok;
        if (!settings.proxyUser.empty()) {
            ok =
                curl_easy_setopt(handle, CURLOPT_PROXYUSERNAME, settings.proxyUser.c_str()) == CURLE_OK && ok;
            ok =
                curl_easy_setopt(handle, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str()) == CURLE_OK &&
                ok;
        }
    }
    ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, settings.verifyPeer ? 1L : 0L) == CURLE_OK && ok;
    // 2 makes libcurl require that the certificate matches the host name; both checks follow the
    // one verifyPeer flag.
    ok = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, settings.verifyPeer ? 2L : 0L) == CURLE_OK && ok;
    const std::string bundle = narrowPath(FileSystemTools::getcacertPath());
    ok = curl_easy_setopt(handle, CURLOPT_CAINFO, bundle.c_str()) == CURLE_OK && ok;
    return ok;
}

} // namespace tools
} // namespace qx
