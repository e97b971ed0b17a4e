// The application-services functions (qxAPP_) of the exported interface:
// set-up, start and tear-down of the framework application, its event
// callback, texts and language, application information, the proxy, and
// the tasks (update, installer, login items, processes, devices).
//
// Every function follows the application channel's shape: while an error is
// pending it refuses (returns the pending document unchanged, does nothing)
// unless it is one of those that ignore it; it stores its provisional error,
// works, and empties the channel on success. A failure leaves the error
// pending and answers it.

#include "api/Documents.h"
#include "api/ErrorChannel.h"
#include "api/Export.h"
#include "app/Application.h"
#include "application/FrameworkApplication.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "tools/FileSystemTools.h"
#include "tools/InitCurl.h"
#include "tools/Strings.h"
#include "tools/SystemTools.h"
#include "tools/TiXmlTools.h"

#include <qxBackup.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/operations.hpp>
#include <tinyxml.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using qx::application::FrameworkApplication;
using qx::coreres::CoreRes;
using qx::tools::TiXmlTools;
namespace api = qx::api;
namespace fs = boost::filesystem;

namespace {

// What one exported function tells runAppExport about itself. Left as they are, the defaults
// describe a function that refuses on a pending error, opens no trace section and stores no
// provisional error. The texts are held as pointers, not copied, so they must outlive the call;
// string literals do.
struct AppShape {
    const char* traceName = nullptr; // trace section; null: none
    bool refuse = true;              // refuses while an error is pending
    const wchar_t* criticity = L"FATAL";
    const wchar_t* message = nullptr; // provisional error; null: none
};

// Runs the body of an exported function under the channel's rules and turns an exception into an
// answer, since none may cross the exported interface. The exception itself is not inspected: the
// caller gets what the channel holds at that moment. For qxAPP_Start that is code 1, FATAL, "Cant
// start.", unless the work stored something else. If the work returns instead, the channel is
// emptied and, as that work gives null, the answer is an empty string.
template <class Work> const wchar_t* runAppExport(const AppShape& shape, Work&& work) noexcept
{
    api::ErrorChannel& channel = api::ErrorChannel::application();
    try {
        std::unique_ptr<qx::dbg::Log> section;
        if (shape.traceName != nullptr)
            section.reset(new qx::dbg::Log(shape.traceName));
        // Tested before the provisional error is stored: in the other order a call would find its
        // own error and refuse.
        if (shape.refuse && channel.isSet())
            return channel.text().c_str();
        // Stored ahead of the work so that the catch block has a text to answer. With refuse off,
        // this overwrites an error left by an earlier call.
        if (shape.message != nullptr)
            channel.set(L"1", shape.criticity, shape.message);
        // The work must not return a pointer into the channel's own text, because the channel is
        // emptied before the caller sees the answer.
        const wchar_t* answer = work();
        channel.clear();
        // Null from the work means there is no document to return; the caller still gets a valid,
        // empty string.
        return answer != nullptr ? answer : L"";
    } catch (...) {
        return channel.text().c_str();
    }
}

// Leaves refuse at its default of true; a function that has to run despite a pending error
// switches it off on the returned value, as qxAPP_Setup does.
AppShape shape(const char* trace, const wchar_t* message, const wchar_t* criticity = L"FATAL")
{
    AppShape s;
    s.traceName = trace;
    s.message = message;
    s.criticity = criticity;
    return s;
}

// Call it inside a guarded body, so that a conversion that throws ends as that function's failure
// answer.
fs::path pathOf(const wchar_t* argument)
{
    return fs::path(qx::tools::narrowPath(api::text(argument)));
}

std::vector<std::wstring> words(const std::wstring& text)
{
    std::vector<std::wstring> all;
    // Compression merges neighbouring separators but still yields an empty piece at a leading or
    // trailing one: " A  B " splits into "", "A", "B", "". The loop below drops the empty pieces
    // and leaves A and B; an empty text gives an empty list.
    boost::algorithm::split(all, text, boost::algorithm::is_any_of(L" \t"), boost::algorithm::token_compress_on);
    std::vector<std::wstring> kept;
    for (const std::wstring& word : all)
        if (!word.empty())
            kept.push_back(word);
    return kept;
}

// An element that prints as <name>text</name>, also when the text is empty.
void addText(TiXmlElement& parent, const char* name, const std::string& text)
{
    // The child is completed before it is inserted, because InsertEndChild stores a copy: text
    // added to the local element afterwards would be missing from the parent.
    TiXmlElement child(name);
    child.InsertEndChild(TiXmlText(text));
    parent.InsertEndChild(child);
}

// Takes the first entry of the system's list and ignores the rest. With an empty list the result
// is a default-constructed Proxy, so callers need found to tell "no proxy" from a real entry.
qx::tools::SystemTools::Proxy firstSystemProxy(bool& found)
{
    const std::vector<qx::tools::SystemTools::Proxy> proxies = qx::tools::SystemTools::getSystemProxy();
    found = !proxies.empty();
    return found ? proxies.front() : qx::tools::SystemTools::Proxy();
}

} // namespace

// ---- Set-up -----------------------------------------------------------------

QX_EXPORT const wchar_t* qxAPP_Setup(const wchar_t* dataPath, const wchar_t* applicationName, int argc, char** argv,
                                     const wchar_t* branding)
{
    // Static because the returned pointer must stay valid after the function has ended. The next
    // call reuses the same string, so a caller copies the text before calling this function again.
    // The other functions that return a document do the same.
    static std::wstring answer;
    AppShape s = shape("qxAPP_Setup", L"Cant Setup APP");
    // Setup runs even while an error is pending; success then leaves the channel empty.
    s.refuse = false;
    return runAppExport(s, [&]() -> const wchar_t* {
        const std::wstring path = api::text(dataPath);
        const std::wstring name = api::text(applicationName);
        const std::wstring line = api::text(branding);
        // The argument vector may hold anything the user typed: it stays
        // out of the trace.
        qx::dbg::Log log("setup arguments");
        log << "dataPath = " << path;
        log << "applicationName = " << name;
        log << "argc = " << argc;
        // Comes before setBranding, so a setup that throws leaves the product line as it was.
        FrameworkApplication::getInstance()->setup(path, name, argc, argv);
        CoreRes::setBranding(line);
        TiXmlDocument document;
        api::declare(document);
        // InsertEndChild copies the temporary element and returns the copy inside the document;
        // root must point to that copy for the status child to be printed.
        TiXmlElement* root = document.InsertEndChild(TiXmlElement("engineapp"))->ToElement();
        TiXmlTools::SetElementAttribute(TiXmlTools::AddChildElement(root, "status"), "started", true);
        return api::keep(answer, api::print(document));
    });
}

QX_EXPORT const wchar_t* qxAPP_Start(const wchar_t* installPath, const wchar_t* branding, const wchar_t* productId,
                                     const wchar_t* productVersion)
{
    return runAppExport(shape("qxAPP_Start", L"Cant start."), [&]() -> const wchar_t* {
        const std::wstring path = api::text(installPath);
        const std::wstring line = api::text(branding);
        const std::wstring id = api::text(productId);
        const std::wstring version = api::text(productVersion);
        // Set before start, so that start already runs under the new product line.
        CoreRes::setBranding(line);
        FrameworkApplication::getInstance()->start(path, id, version);
        return nullptr;
    });
}

// Works without runAppExport, because its rules differ: a pending error does not stop the
// tear-down, and its own error is stored on failure, not in advance. Without an application there
// is nothing to dispose of, and the channel's text is returned with the channel left unchanged.
QX_EXPORT const wchar_t* qxAPP_TearDown(void)
{
    api::ErrorChannel& channel = api::ErrorChannel::application();
    try {
        qx::dbg::Log log("qxAPP_TearDown");
        if (!FrameworkApplication::asInstance())
            return channel.text().c_str();
        FrameworkApplication::dispose();
        channel.clear();
        return L"";
    } catch (...) {
        // Storing the error can throw as well; that is swallowed, and whatever the channel then
        // holds is answered.
        try {
            channel.set(L"1", L"FATAL", L"Can't launch qxTearDown");
        } catch (...) {
        }
        return channel.text().c_str();
    }
}

QX_EXPORT const wchar_t* qxAPP_SetEventCallBack(EventCallBackFn callback, void* userData)
{
    return runAppExport(shape("qxAPP_SetEventCallBack", L"Can't set event callback "), [&]() -> const wchar_t* {
        // A null callback removes the callback: events wait in the queue.
        FrameworkApplication::getInstance()->setEventCallBack(callback, userData);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxAPP_SetMetaTag(const wchar_t* tag, const wchar_t* value)
{
    return runAppExport(shape("qxAPP_SetMetaTag", L"[qxAPP_SetMetaTag] Error"), [&]() -> const wchar_t* {
        CoreRes::setMetaTag(api::text(tag), api::text(value));
        return nullptr;
    });
}

// Never refuses: its provisional error replaces a pending one, and a
// successful lookup leaves the channel empty.
QX_EXPORT const wchar_t* qxAPP_Translate(const wchar_t* key)
{
    static std::wstring answer;
    AppShape s = shape(nullptr, L"[qxAPP_Translate] Error");
    s.refuse = false;
    return runAppExport(s, [&]() -> const wchar_t* { return api::keep(answer, CoreRes::translate(api::text(key))); });
}

// No section of its own: it may be the first call of the process.
QX_EXPORT const wchar_t* qxAPP_KeepTraceOff(void)
{
    qx::dbg::Log::keepOff();
    return L"";
}

QX_EXPORT const wchar_t* qxAPP_SetLanguage(const wchar_t* language)
{
    return runAppExport(shape("qxAPP_SetLanguage", L"[qxAPP_SetLanguage] Error"), [&]() -> const wchar_t* {
        FrameworkApplication::getInstance()->setLangue(qx::tools::narrow(api::text(language)));
        return nullptr;
    });
}

// Which product line and alias configure this application name. Each pair
// is asked on a private overlay of the two tags, so the process-wide product
// line never changes, not even for a moment.
QX_EXPORT const wchar_t* qxAPP_GetAppInfo(const wchar_t* applicationName)
{
    static std::wstring answer;
    return runAppExport(shape("qxAPP_GetAppInfo", L"[qxAPP_getAppInfo] Error"), [&]() -> const wchar_t* {
        const std::wstring name = api::text(applicationName);
        // These defaults are also the answer when no pair matches, so the caller cannot tell a
        // fallback from a real match on the same pair.
        std::wstring branding = L"MORVANEONLINE";
        std::wstring alias = L"BACKUP";
        bool matched = false;
        // The first match wins, with the product line as the outer order: lines "A B" and aliases
        // "X Y" are tried as A/X, A/Y, B/X, B/Y.
        for (const std::wstring& line : words(CoreRes::translate(L"BRANDING_LIST"))) {
            for (const std::wstring& candidate : words(CoreRes::translate(L"ALIAS_LIST"))) {
                const std::wstring configured =
                    CoreRes::translate(L"APPLICATION_NAME", L"BRANDING", line, L"APPALIAS", candidate);
                if (qx::tools::FileSystemTools::isAppNameEquivalent(configured, name)) {
                    branding = line;
                    alias = candidate;
                    matched = true;
                    break;
                }
            }
            // The break above leaves the alias loop alone; without this second one a later product
            // line could replace the match.
            if (matched)
                break;
        }
        TiXmlElement info("appInfo");
        TiXmlTools::SetElementAttribute(&info, "branding", branding);
        TiXmlTools::SetElementAttribute(&info, "alias", alias);
        return api::keep(answer, api::print(info));
    });
}

QX_EXPORT const wchar_t* qxAPP_GetProxySetting(bool system)
{
    static std::wstring answer;
    return runAppExport(shape("qxAPP_GetProxySetting", L"[qxAPP_GetProxySetting] error", L"ERROR"),
                        [&]() -> const wchar_t* {
                            qx::tools::SystemTools::Proxy proxy;
                            if (system) {
                                bool found = false;
                                // The flag is not used here: without a system proxy the document
                                // still has its four elements, filled from the default Proxy.
                                proxy = firstSystemProxy(found);
                            } else {
                                // proxyOn is not passed on, so a host that is stored but switched
                                // off is reported like an active one.
                                const qx::tools::InitCurl::Settings settings =
                                    qx::tools::InitCurl::getInstance()->getSettings();
                                proxy.host = settings.proxyHost;
                                proxy.port = settings.proxyPort;
                                proxy.user = settings.proxyUser;
                                proxy.password = settings.proxyPassword;
                            }
                            TiXmlElement element("proxy");
                            addText(element, "host", proxy.host);
                            addText(element, "port", std::to_string(proxy.port));
                            addText(element, "user", proxy.user);
                            // The caller applies the password to its own proxy.
                            addText(element, "password", proxy.password);
                            return api::keep(answer, api::print(element));
                        });
}

QX_EXPORT const wchar_t* qxAPP_SetProxySetting(bool system, const wchar_t* host, int port, const wchar_t* user,
                                               const wchar_t* password)
{
    return runAppExport(
        shape("qxAPP_SetProxySetting", L"[qxAPP_SetProxySetting] Error", L"ERROR"), [&]() -> const wchar_t* {
            const std::shared_ptr<qx::tools::InitCurl> curl = qx::tools::InitCurl::getInstance();
            // Starts from the current settings, so that fields not assigned below keep their
            // values when the whole set is written back.
            qx::tools::InitCurl::Settings settings = curl->getSettings();
            // In this mode the host, port, user and password arguments are ignored.
            if (system) {
                bool found = false;
                const qx::tools::SystemTools::Proxy proxy = firstSystemProxy(found);
                // Without a system proxy this switches the proxy off, and the lines below replace
                // the old host and credentials with the defaults.
                settings.proxyOn = found;
                settings.proxyHost = proxy.host;
                settings.proxyPort = proxy.port;
                settings.proxyUser = proxy.user;
                settings.proxyPassword = proxy.password;
            } else {
                settings.proxyHost = qx::tools::narrow(api::optionalText(host));
                settings.proxyPort = port;
                settings.proxyUser = qx::tools::narrow(api::optionalText(user));
                settings.proxyPassword = qx::tools::narrow(api::optionalText(password));
                // Both a host and a port are needed: host "proxy" with port 8080 switches the
                // proxy on, while the same host with port 0 is stored but stays off.
                settings.proxyOn = !settings.proxyHost.empty() && port != 0;
            }
            {
                // The inner block ends this trace section before the settings are applied.
                qx::dbg::Log log("proxy");
                log << "host = " << settings.proxyHost;
                log << "port = " << settings.proxyPort;
                log << "user = " << settings.proxyUser;
                log << "password = " << qx::dbg::redacted(settings.proxyPassword);
            }
            // Applied before the factory is reset: in the other order a service could be built in
            // between with the old proxy.
            curl->setSettings(settings);
            // Online services built from now on take the new proxy.
            qx::app::Application::getInstance().resetOnlineActionFactory();
            return nullptr;
        });
}

// ---- Tasks -------------------------------------------------------------------

QX_EXPORT const wchar_t* qxAPP_CheckForUpdate(const wchar_t* product, const wchar_t* version, const wchar_t* vid,
                                              const wchar_t* pid, unsigned long unused1, unsigned long unused2,
                                              const wchar_t* language, const wchar_t* updateFolder,
                                              const wchar_t* mode, bool launchedByManager)
{
    return runAppExport(shape("qxAPP_CheckForUpdate", L"Cant launch qxCheckUpdate"), [&]() -> const wchar_t* {
        using qx::tools::narrow;
        // unused1 and unused2 are handed on in spite of their names. The mode stays a wide string,
        // while the other texts are narrowed and the folder becomes a path.
        FrameworkApplication::getInstance()->checkUpdate(
            narrow(api::text(product)), narrow(api::text(version)), narrow(api::text(vid)), narrow(api::text(pid)),
            unused1, unused2, narrow(api::text(language)), pathOf(updateFolder), api::text(mode),
            launchedByManager);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxAPP_StartUpdateDownload(const wchar_t* destinationFolder)
{
    return runAppExport(shape("qxAPP_StartUpdateDownload", L"Can't download update: "), [&]() -> const wchar_t* {
        // An empty answer says that downloadUpdate returned without an exception, nothing more
        // about the download.
        FrameworkApplication::getInstance()->downloadUpdate(pathOf(destinationFolder));
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxAPP_StopDownload(void)
{
    return runAppExport(shape("qxAPP_StopDownload", L"Can't stop downloading update: "), [&]() -> const wchar_t* {
        FrameworkApplication::getInstance()->stopDownloadUpdate();
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxAPP_LaunchUpdate(const wchar_t* installedPath, const wchar_t* newApplicationPath,
                                            int deleteDownload)
{
    return runAppExport(shape("qxAPP_LaunchUpdate", L"Can't launch update"), [&]() -> const wchar_t* {
        // deleteDownload is an int in the exported interface; each non-zero value counts as true,
        // so 1, 2 and -1 mean the same.
        FrameworkApplication::getInstance()->launchUpdate(pathOf(installedPath), pathOf(newApplicationPath),
                                                          deleteDownload != 0);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxAPP_XstallSoftware(const wchar_t* applicationAlias, bool install)
{
    return runAppExport(shape("qxAPP_XstallSoftware", L"[qxAPP_XstallSoftware] Error"), [&]() -> const wchar_t* {
        // A false result is turned into an exception because that is how runAppExport learns of a
        // failure; returning normally would empty the channel. The text thrown here does not reach
        // the caller, who gets the channel's text.
        if (!FrameworkApplication::getInstance()->xstallSoftware(api::text(applicationAlias), install))
            throw std::runtime_error("the application could not be removed");
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxAPP_IsManagerInstalled(void)
{
    static std::wstring answer;
    return runAppExport(shape("qxAPP_IsManagerInstalled", L"[qxAPP_IsManagerInstalled] Error"),
                        [&]() -> const wchar_t* {
                            // The overlay asks for the manager's folder and name without changing
                            // the alias the process runs under.
                            const std::wstring folder = qx::tools::FileSystemTools::getResolvedPathName(
                                CoreRes::translate(L"APPLICATION_INSTALL_PATH", L"APPALIAS", L"MANAGER"));
                            const std::wstring name =
                                CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", L"MANAGER");
                            // With an error code, exists reports a failed check here instead of
                            // throwing. Such a path is then answered as not installed, and no
                            // error is left pending.
                            boost::system::error_code error;
                            const bool installed =
                                fs::exists(fs::path(qx::tools::narrowPath(folder)) / qx::tools::narrowPath(name), error);
                            TiXmlElement manager("manager");
                            TiXmlTools::SetElementAttribute(&manager, "installed", installed && !error);
                            return api::keep(answer, api::print(manager));
                        });
}

QX_EXPORT const wchar_t* qxAPP_IsProcessRunning(const wchar_t* processName)
{
    static std::wstring answer;
    return runAppExport(shape("qxAPP_IsProcessRunning", L"[qxAPP_isProcessRunning] Error"), [&]() -> const wchar_t* {
        const std::wstring name = api::text(processName);
        // A count of zero is a normal answer, not a failure: it gives running false and count 0,
        // while three matches give running true and count 3.
        const int count = qx::tools::SystemTools::countRunningProcesses(name);
        TiXmlElement process("process");
        TiXmlTools::SetElementAttribute(&process, "name", name);
        TiXmlTools::SetElementAttribute(&process, "running", count > 0);
        TiXmlTools::SetElementAttribute(&process, "count", count);
        return api::keep(answer, api::print(process));
    });
}

// The two login-item functions neither look at nor touch the channel.
QX_EXPORT bool qxAPP_CreateDesktopLoginItem(const wchar_t* applicationPath)
{
    // The caller gets false both when the framework reports failure and when something throws; the
    // two cannot be told apart from the result.
    try {
        qx::dbg::Log log("qxAPP_CreateDesktopLoginItem");
        return FrameworkApplication::getInstance()->createDesktopLoginItem(pathOf(applicationPath));
    } catch (...) {
        return false;
    }
}

QX_EXPORT bool qxAPP_RemoveDesktopLoginItem(const wchar_t* applicationPath)
{
    // The instance is fetched and the path converted inside the try, so a failure of either also
    // ends as false.
    try {
        qx::dbg::Log log("qxAPP_RemoveDesktopLoginItem");
        return FrameworkApplication::getInstance()->removeDesktopLoginItem(pathOf(applicationPath));
    } catch (...) {
        return false;
    }
}

QX_EXPORT const wchar_t* qxAPP_StartButtonListener(const wchar_t* deviceSerial)
{
    // A failure here is stored as ERROR instead of the default FATAL.
    return runAppExport(shape("qxAPP_StartButtonListener", L"[qxAPP_StartButtonListener] Error", L"ERROR"),
                        [&]() -> const wchar_t* {
                            FrameworkApplication::getInstance()->startButtonListener(api::text(deviceSerial));
                            return nullptr;
                        });
}

QX_EXPORT const wchar_t* qxAPP_ScanDevices(void)
{
    return runAppExport(shape("qxAPP_ScanDevices", L"qxAPP_ScanDevices issue"), [&]() -> const wchar_t* {
        // The answer carries no device list: it is empty on success and the channel's text
        // otherwise.
        FrameworkApplication::getInstance()->scanDevice(true);
        return nullptr;
    });
}
