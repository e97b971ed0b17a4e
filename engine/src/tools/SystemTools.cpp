/*
 * Carries wide-text requests to system calls and the platform::Env services, and turns failures
 * into plain results: an empty text, false, or an error sentence. Text crosses the border through
 * toBytes and toWide, so what cannot be converted ends as a failure and never as replacement text.
 * Proxy discovery is a chain: getSystemProxy asks the resolver about the probe address,
 * getProxyFromDictionary sorts each answer and may have a script run, and parseProxyUrl builds the
 * record. The probe address is the state kept here, guarded by s_probeMutex; environment changes
 * affect the whole process.
 */
#include "tools/SystemTools.h"

#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "platform/Env.h"
#include "platform/Launcher.h"
#include "platform/Processes.h"
#include "platform/ProxyResolver.h"
#include "platform/UserInfo.h"
#include "tools/Strings.h"

#include <boost/lexical_cast.hpp>
#include <boost/thread/thread.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace qx {
namespace tools {

namespace {

// Waits for an ended process, in steps (an interruption point).
const int kTermWaitMs = 3000;
const int kKillWaitMs = 2000;
// With this step a 3000 ms wait makes at most 60 sleeps, each preceded by a check, and one last
// check at the end.
const int kStepMs = 50;

// Conversion without a replacement text: false when the text cannot be had.
bool toBytes(const std::wstring& text, std::string& out)
{
    // narrowPath refuses bad text by throwing, which happens before the assignment, so `out` keeps
    // its old value on failure.
    try {
        out = narrowPath(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool toWide(const std::string& bytes, std::wstring& out)
{
    try {
        out = widenPath(bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Callers cannot tell a text that failed to convert from one that was empty.
std::wstring fromSystem(const std::string& bytes)
{
    std::wstring out;
    return toWide(bytes, out) ? out : std::wstring();
}

// Both sides are wrapped in slashes so that a plain substring search respects element borders:
// "bin/tool" is looked up as "/bin/tool/" in "//usr/bin/tool/" and found, while "in/tool" is not.
bool matches(const std::string& executable, const std::string& text)
{
    std::string t = text;
    while (!t.empty() && t.front() == '/')
        t.erase(0, 1);
    while (!t.empty() && t.back() == '/')
        t.pop_back();
    // Without this, an empty text or one made of slashes would search for "//", which starts each
    // wrapped absolute path, and terminateProcess would then signal an unrelated program.
    if (t.empty())
        return false;
    return ("/" + executable + "/").find("/" + t + "/") != std::string::npos;
}

// Keeps the order of listOwn, which decides the process terminateProcess picks. Text that cannot
// be converted matches nothing.
std::vector<platform::ProcessInfo> matching(const std::wstring& text)
{
    std::vector<platform::ProcessInfo> out;
    std::string t;
    if (!toBytes(text, t))
        return out;
    for (const platform::ProcessInfo& p : platform::Env::processes()->listOwn()) {
        if (matches(p.executable, t))
            out.push_back(p);
    }
    return out;
}

// Checks before it sleeps, so a process that has already ended costs no wait. Time is counted in
// sleeps, not by a clock, so the real wait can be somewhat longer than `ms`.
bool waitForEnd(platform::Processes& processes, int pid, int ms)
{
    for (int waited = 0; waited < ms; waited += kStepMs) {
        if (!processes.isRunning(pid))
            return true;
        // Boost's sleep lets another thread's interrupt() end the wait early;
        // std::this_thread::sleep_for would not.
        boost::this_thread::sleep(boost::posix_time::milliseconds(kStepMs));
    }
    return !processes.isRunning(pid);
}

// Percent escapes decoded as UTF-8; false for a broken escape or bytes that
// are not UTF-8 text.
bool percentDecode(const std::wstring& piece, std::string& out)
{
    std::string raw;
    if (!toBytes(piece, raw) || !tools::percentDecode(raw, out))
        return false;
    // The check must follow the decoding, since escapes can produce any bytes: "%C3%A9" gives a
    // valid two-byte letter, "%FF" gives a byte that is never UTF-8. `out` is already filled when
    // this check fails, so callers must not use it after false.
    std::wstring check;
    return toWide(out, check);
}

std::wstring quoted(const wchar_t* prefix, const std::wstring& path)
{
    return std::wstring(prefix) + L"\"" + path + L"\"";
}

// The launcher is not asked when the path is empty or cannot be converted; these cases and a
// refusal by the launcher give the same message.
std::wstring openWithDesktop(const wchar_t* failure, const std::wstring& path)
{
    std::string p;
    if (!toBytes(path, p) || p.empty() || !platform::Env::launcher()->openWithDesktop(p))
        return quoted(failure, path);
    return std::wstring();
}

} // namespace

std::wstring SystemTools::resolveEnvVar(const std::wstring& name)
{
    std::string n;
    if (!toBytes(name, n))
        return std::wstring();
    // The pointer leads into the environment itself and a later setenv or unsetenv may invalidate
    // it, so the value is copied at once.
    const char* value = std::getenv(n.c_str());
    return value ? fromSystem(value) : std::wstring();
}

void SystemTools::setEnvVar(const std::wstring& name, const std::wstring& value)
{
    std::string n, v;
    // setenv rejects an empty name or one with "=", so such a call is dropped silently. An empty
    // value still sets the variable; removing it takes removeEnvVar.
    if (toBytes(name, n) && toBytes(value, v) && !n.empty() && n.find('=') == std::string::npos)
        ::setenv(n.c_str(), v.c_str(), 1);
}

void SystemTools::removeEnvVar(const std::wstring& name)
{
    std::string n;
    if (toBytes(name, n) && !n.empty() && n.find('=') == std::string::npos)
        ::unsetenv(n.c_str());
}

std::wstring SystemTools::getOSName()
{
    return L"mac";
}

int SystemTools::countRunningProcesses(const std::wstring& text)
{
    QX_LOG_FUNCTION(log);
    return static_cast<int>(matching(text).size());
}

bool SystemTools::terminateProcess(const std::wstring& text)
{
    QX_LOG_FUNCTION(log);
    const std::vector<platform::ProcessInfo> found = matching(text);
    if (found.empty())
        return false;
    // Holding the shared pointer keeps the service alive through both waits.
    const std::shared_ptr<platform::Processes> processes = platform::Env::processes();
    // Further matches keep running; a caller who wants them all ended has to call again.
    const int pid = found.front().pid;
    // Ask first, so the program can save its state; force it if it does not.
    if (processes->sendSignal(pid, SIGTERM) != 0)
        return false;
    // The two waits add up to about 5 seconds at worst (3000 + 2000 ms). The answer is true once
    // SIGTERM was accepted, even if the process outlasts both.
    if (!waitForEnd(*processes, pid, kTermWaitMs)) {
        processes->sendSignal(pid, SIGKILL);
        waitForEnd(*processes, pid, kKillWaitMs);
    }
    return true;
}

std::wstring SystemTools::openFolder(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    return openWithDesktop(L"Can't open folder ", path);
}

std::wstring SystemTools::openFile(const std::wstring& path)
{
    QX_LOG_FUNCTION(log);
    return openWithDesktop(L"Can't open file ", path);
}

std::wstring SystemTools::executeSystemCommand(const std::wstring& program, const std::wstring& arguments)
{
    QX_LOG_FUNCTION(log);
    // Built first so that each failing exit returns the same sentence, with the program as the
    // caller wrote it.
    const std::wstring failure = quoted(L"Can't execute command ", program);
    std::string prog;
    if (!toBytes(program, prog) || prog.empty())
        return failure;
    std::vector<std::string> args;
    // The loop below yields at least one piece, so without this test an empty text would pass one
    // empty argument instead of none.
    if (!arguments.empty()) {
        size_t start = 0;
        // Splitting comes before decoding, so an escaped space stays inside its argument: "-a
        // b%20c" gives "-a" and "b c". Two spaces in a row give an empty argument between them,
        // and a trailing space gives an empty last one.
        for (;;) {
            const size_t space = arguments.find(L' ', start);
            std::string arg;
            if (!percentDecode(
                    arguments.substr(start, space == std::wstring::npos ? std::wstring::npos : space - start),
                    arg))
                return failure; // an argument we cannot pass as it was meant
            args.push_back(arg);
            if (space == std::wstring::npos)
                break;
            start = space + 1;
        }
    }
    // Both the launcher's result and the program's status must be 0; starting at -1 keeps a status
    // that was never written from passing as success.
    int status = -1;
    if (platform::Env::launcher()->run(prog, args, status) != 0 || status != 0)
        return failure;
    return std::wstring();
}

std::wstring SystemTools::getUserAppDataPath()
{
    const std::wstring base = fromSystem(platform::Env::userInfo()->applicationSupportFolder());
    if (base.empty())
        return std::wstring();
    std::wstring product;
    try {
        // If any of these calls throws, the assignment does not happen and `product` stays empty,
        // so the result is the base folder with a trailing "/".
        product = coreres::CoreRes::removeRegistered(
            coreres::CoreRes::removeTrademark(coreres::CoreRes::translate(L"PRODUCTNAME")));
    } catch (const std::exception&) {
        // No text to be had: the folder without a product name, like a key without a text.
    }
    // A product name built from a key that has no text is no name.
    if (product.find(L"@@__") != std::wstring::npos)
        product.clear();
    return base + L"/" + product;
}

std::wstring SystemTools::getLogonUserName()
{
    return fromSystem(platform::Env::userInfo()->loginName());
}

std::wstring SystemTools::getComputerName()
{
    return fromSystem(platform::Env::userInfo()->computerName());
}

// --- Proxy discovery ---------------------------------------------------------

namespace {

std::mutex s_probeMutex;
std::string s_probeUrl = "http://www.example.com/";

// Lenient, so a stray "%" in a password survives: "p%40ss" becomes "p@ss", while "50%off" stays as
// it is.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    tools::percentDecode(text, out, true);
    return out;
}

} // namespace

// Returns a copy made under the lock, so a slow resolver call that uses it does not hold up
// setProxyProbeUrl.
std::string SystemTools::getProxyProbeUrl()
{
    std::lock_guard<std::mutex> lock(s_probeMutex);
    return s_probeUrl;
}

void SystemTools::setProxyProbeUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(s_probeMutex);
    s_probeUrl = url;
}

bool SystemTools::parseProxyUrl(const std::string& url, Proxy& proxy)
{
    // A variable such as http_proxy=host:port comes back without a scheme;
    // like libcurl, take it as an HTTP proxy.
    size_t schemeEnd = url.find("://");
    const std::string scheme =
        schemeEnd == std::string::npos ? std::string("http") : url.substr(0, schemeEnd);
    // The comparison is case-sensitive, and "direct" or "pac+..." schemes are refused here;
    // getProxyFromDictionary handles those before it calls this.
    if (scheme != "http" && scheme != "https" && scheme != "socks" && scheme != "socks4" &&
        scheme != "socks4a" && scheme != "socks5" && scheme != "socks5h")
        return false;
    std::string authority = schemeEnd == std::string::npos ? url : url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Filled aside and copied out only on success, so the caller's record is untouched when the
    // answer is false.
    Proxy result;
    // The last "@" ends the credentials, so an unescaped one in a password is tolerated:
    // "u:p@ss@h:80" gives the password "p@ss" and the host "h".
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        const std::string credentials = authority.substr(0, at);
        authority = authority.substr(at + 1);
        // The first colon splits, so a password may contain more of them. Splitting precedes
        // decoding, so "%3A" in a user name does not split it.
        size_t colon = credentials.find(':');
        result.user = percentDecoded(credentials.substr(0, colon));
        if (colon != std::string::npos)
            result.password = percentDecoded(credentials.substr(colon + 1));
    }
    std::string port;
    if (!authority.empty() && authority[0] == '[') { // [v6 address]:port
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        // For "[::1]:8080" the bracket closes at index 4, giving the host "::1" and the port text
        // from index 6, "8080". The brackets are needed because the address has colons of its own.
        result.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':')
            port = authority.substr(close + 2);
    } else {
        size_t colon = authority.rfind(':');
        result.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            port = authority.substr(colon + 1);
    }
    if (result.host.empty())
        return false;
    // "host" and "host:" both leave the port at 0.
    if (!port.empty()) {
        try {
            // lexical_cast takes the whole text or throws, so "80x" is refused; "-1" does parse,
            // hence the range test after it.
            result.port = boost::lexical_cast<int>(port);
        } catch (const boost::bad_lexical_cast&) {
            return false;
        }
        if (result.port < 0 || result.port > 65535)
            return false;
    }
    proxy = result;
    return true;
}

namespace {

// A proxy auto-configuration script named by the resolver ("pac+URL"): the
// resolver runs it for the probe address, within its time bound.
std::vector<std::string> getProxiesFromScript(const std::string& scriptUrl)
{
    dbg::Log log("getProxiesFromScript");
    std::vector<std::string> answer;
    try {
        answer = platform::Env::proxyResolver()->proxiesFromScript(scriptUrl, SystemTools::getProxyProbeUrl());
    } catch (const std::exception&) {
        // A failed script counts as one with no answers, so the remaining resolver answers are
        // still used.
        answer.clear();
    }
    if (answer.empty())
        log << "runloopsource is null when executing pac script";
    return answer;
}

// One answer of the resolver to zero or more records, appended to `proxies`.
void getProxyFromDictionary(const std::string& url, bool allowScript,
                            std::vector<SystemTools::Proxy>& proxies)
{
    dbg::Log log("getProxyFromDictionary");
    if (url.empty()) {
        log << "ProxyType is NULL";
        return;
    }
    // A direct connection adds no record, so it leaves no trace in the list even when it stands
    // between proxies.
    if (url.compare(0, 9, "direct://") == 0)
        return;
    if (url.compare(0, 4, "pac+") == 0) {
        log << "We have found a PAC proxy";
        const std::string scriptUrl = url.substr(4);
        if (scriptUrl.empty()) {
            log << "Cannot get the url of the .pac script";
            return;
        }
        // A script's answer naming another script is not followed.
        if (allowScript) {
            // Passing false limits the recursion to one level. The script's proxies land where its
            // own entry stood, which keeps the order of preference.
            for (const std::string& answer : getProxiesFromScript(scriptUrl))
                getProxyFromDictionary(answer, false, proxies);
        }
        return;
    }
    SystemTools::Proxy proxy;
    if (!SystemTools::parseProxyUrl(url, proxy)) {
        log << "We have found an unknown proxy...";
        return;
    }
    log << "proxy " << proxy.host << ":" << proxy.port << " user " << proxy.user << " password "
        << dbg::redacted(proxy.password);
    proxies.push_back(proxy);
}

} // namespace

std::vector<SystemTools::Proxy> SystemTools::getSystemProxy()
{
    dbg::Log log("getSystemProxy");
    std::vector<Proxy> proxies;
    std::vector<std::string> urls;
    try {
        urls = platform::Env::proxyResolver()->proxiesFor(getProxyProbeUrl());
    } catch (const std::exception&) {
        // A resolver failure looks the same to the caller as a direct connection.
        return proxies;
    }
    for (const std::string& url : urls)
        getProxyFromDictionary(url, true, proxies);
    return proxies;
}

} // namespace tools
} // namespace qx
