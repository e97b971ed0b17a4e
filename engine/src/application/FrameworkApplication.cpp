/*
 * Runs the process-wide application object: updates, volume and button listening, login items, and
 * installing or removing an application by alias. setup makes the update manager, start picks a
 * volume handler by alias and announces the application, and dispose stops and releases the
 * object. Update calls go to the manager and do nothing until setup has made one. Old handlers and
 * button listeners are taken out under m_mutex but destroyed outside it, because their destructors
 * can wait for other threads. Removal works only below a folder that installFolder has checked.
 */
#include "application/FrameworkApplication.h"

#include "actions/ActionQueue.h"
#include "app/EngineAppStartedEvent.h"
#include "application/SystemEventsHandler.h"
#include "application/SystemEventsHandlerBM.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "platform/Env.h"
#include "platform/Processes.h"
#include "system/BrellonButtonListener.h"
#include "system/SystemEventsListener.h"
#include "tools/ApplicationInstallerAction.h"
#include "tools/FileSystemTools.h"
#include "tools/ServiceManager.h"
#include "tools/Strings.h"
#include "update/UpdateManager.h"

#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace fs = boost::filesystem;

namespace qx {
namespace application {

namespace {

// Returns the slot itself and not a copy, so getInstance can fill it and dispose can empty it. The
// local static is made at the first call, whatever the order of static initialisation.
std::shared_ptr<FrameworkApplication>& instance()
{
    static std::shared_ptr<FrameworkApplication> object;
    return object;
}

// The key's text for the alias; a key without value is refused.
std::wstring aliasKey(const wchar_t* key, const std::wstring& alias)
{
    // The mark is looked for anywhere in the text, so a value that holds it in the middle is
    // refused too.
    const std::wstring text = coreres::CoreRes::translate(key, L"APPALIAS", alias);
    if (text.empty() || text.find(L"@@__") != std::wstring::npos)
        throw std::invalid_argument(tools::narrow(std::wstring(key) + L" has no value for " + alias));
    return text;
}

// Every $NAME of the text names a variable that is set.
void checkVariables(const std::wstring& text)
{
    for (std::size_t at = text.find(L'$'); at != std::wstring::npos; at = text.find(L'$', at + 1)) {
        // A name runs to the next slash or to the end of the text: $HOME/Apps gives HOME, /opt/$X
        // gives X. A second $ before the slash stays part of the name, so $A$B/x looks up A$B. A
        // lone $ gives an empty name and is refused.
        const std::size_t end = text.find(L'/', at);
        const std::string name = tools::narrow(text.substr(at + 1, end == std::wstring::npos ? end : end - at - 1));
        if (name.empty() || std::getenv(name.c_str()) == nullptr)
            throw std::invalid_argument("the install folder names an unset variable: " + name);
    }
}

// Whether `folder` is `path` or one of its ancestors, by whole components.
bool isAncestorOrSelf(const fs::path& folder, const fs::path& path)
{
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (*f == fs::path("."))
            continue;
        // Components are compared whole: /opt/App is no ancestor of /opt/App2, because App differs
        // from App2. When path runs out first, as for /home/u/Apps against /home/u, the folder
        // lies deeper and the answer is false.
        if (p == path.end() || *f != *p)
            return false;
    }
    return true;
}

bool guarded(const fs::path& folder, const fs::path& place)
{
    if (place.empty())
        return false;
    if (isAncestorOrSelf(folder, place.lexically_normal()))
        return true;
    boost::system::error_code error;
    // A link can hide the relation: with /data linked to /home, the text /data is no ancestor of
    // /home/u, but its resolved form is. weakly_canonical also takes a path whose last parts do
    // not exist, as may be so for an install folder.
    const fs::path real = fs::weakly_canonical(folder, error);
    const fs::path realPlace = fs::weakly_canonical(place, error);
    return !error && isAncestorOrSelf(real, realPlace);
}

// The slash after the prefix keeps neighbours out: for /opt/App, the program /opt/App/bin/x
// matches, while /opt/App2/x does not.
bool lies(const std::string& executable, const std::string& application)
{
    return executable.size() > application.size() && executable.compare(0, application.size(), application) == 0 &&
           executable[application.size()] == '/';
}

bool waitForEnd(platform::Processes& processes, int pid, std::chrono::milliseconds bound)
{
    // The steady clock keeps the bound right when the wall clock is changed. The process is asked
    // before the deadline is looked at, so one that is already gone gives true without a sleep,
    // even for a bound of zero.
    const auto until = std::chrono::steady_clock::now() + bound;
    while (processes.isRunning(pid)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Ends the user's own processes whose program lies inside the application.
void endProcessesIn(const fs::path& application)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<platform::Processes> processes = platform::Env::processes();
    const std::string inside = application.string();
    for (const platform::ProcessInfo& process : processes->listOwn()) {
        if (!lies(process.executable, inside))
            continue;
        log << "ending " << process.executable;
        // A process that cannot be signalled, for instance because it ended after the list was
        // made, is skipped without a wait.
        if (processes->sendSignal(process.pid, SIGTERM) != 0)
            continue;
        // Processes are handled one after another, each taking about 5 seconds at most: 3000 ms to
        // end on SIGTERM, then 2000 ms after SIGKILL. The second wait gives the kill time to take
        // effect before the caller deletes the files.
        if (!waitForEnd(*processes, process.pid, std::chrono::milliseconds(3000))) {
            processes->sendSignal(process.pid, SIGKILL);
            waitForEnd(*processes, process.pid, std::chrono::milliseconds(2000));
        }
    }
}

// The comparison is exact, case included, so nextlaunch ends up as FIRSTINSTALL.
update::UpdateManager::State modeOf(const std::wstring& kind)
{
    if (kind == L"NEXTLAUNCH")
        return update::UpdateManager::NEXTLAUNCH;
    if (kind == L"MANUALUPDATE")
        return update::UpdateManager::MANUALUPDATE;
    if (kind == L"FORCEUPDATE")
        return update::UpdateManager::FORCEUPDATE;
    if (kind == L"MANAGER")
        return update::UpdateManager::MANAGER;
    return update::UpdateManager::FIRSTINSTALL;
}

} // namespace

std::shared_ptr<FrameworkApplication> FrameworkApplication::getInstance()
{
    std::shared_ptr<FrameworkApplication>& object = instance();
    // Plain new, because make_shared cannot reach the private constructor.
    if (!object)
        object.reset(new FrameworkApplication());
    return object;
}

bool FrameworkApplication::asInstance()
{
    return static_cast<bool>(instance());
}

void FrameworkApplication::dispose()
{
    // This copy keeps the object alive once the slot is emptied, so the destructor runs when
    // asInstance already gives false.
    std::shared_ptr<FrameworkApplication> object = instance();
    if (!object)
        return;
    object->stop();
    instance().reset();
    // The last holder (normally this one) destroys it here.
}

FrameworkApplication::FrameworkApplication() = default;

FrameworkApplication::~FrameworkApplication()
{
    // First, because queued actions may still use the update manager, which was given this action
    // queue.
    finishMainWorker();
    std::shared_ptr<AbstractSystemEventsHandler> handler;
    std::shared_ptr<system::BrellonButtonListener> listener;
    std::shared_ptr<update::UpdateManager> manager;
    {
        // Only the swap is done under the lock. Releasing the handler can wait for a running
        // notification, and that wait must not block the getters.
        std::lock_guard<std::mutex> lock(m_mutex);
        handler.swap(m_handler);
        listener.swap(m_buttonListener);
        manager.swap(m_updateManager);
    }
    listener.reset();
    handler.reset();
    manager.reset();
}

void FrameworkApplication::setup(const std::wstring& dataPath, const std::wstring& name, int argc,
                                 char** argv) const
{
    dbg::Log log("setup");
    // A relative path is completed from the current directory and then normalised by text: in /w,
    // the path a/../b becomes /w/b.
    const std::wstring complete = fs::system_complete(fs::path(dataPath)).lexically_normal().wstring();
    auto manager = std::make_shared<update::UpdateManager>(getActionQueue(), getEventQueue(), complete, name,
                                                           argv == nullptr ? 0 : argc, argv);
    // The members are mutable because setup is const. m_setupPath keeps the path as it was given,
    // not the completed one the manager gets.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_updateManager = manager;
    m_applicationName = name;
    m_setupPath = dataPath;
}

void FrameworkApplication::start(const std::wstring& dataPath, const std::wstring& productId,
                                 const std::wstring& productVersion)
{
    dbg::Log log("start");
    getEventQueue()->push(std::make_shared<app::EngineAppStartingEvent>());
    AbstractApplication::start(dataPath, productId, productVersion);

    // Each handler gets a listener of its own, so a former handler that removes its keys does not
    // touch the new one's. It listens from its constructor on, so volume events may be queued
    // before the started event.
    const std::wstring alias = coreres::CoreRes::getMetaTag(L"APPALIAS");
    std::shared_ptr<AbstractSystemEventsHandler> handler;
    if (alias == L"MANAGER") {
        log << "Launching SystemEventsListener - Manager";
        handler = std::make_shared<SystemEventsHandlerBM>(std::make_shared<system::SystemEventsListener>(),
                                                          getEventQueue());
    } else if (alias == L"DESKTOP") {
        log << "Launching SystemEventsListener - Desktop";
        handler = std::make_shared<SystemEventsHandler>(std::make_shared<system::SystemEventsListener>(),
                                                        getEventQueue());
    }
    std::shared_ptr<AbstractSystemEventsHandler> former;
    std::shared_ptr<update::UpdateManager> manager;
    {
        // The former handler is only taken out here; its destructor runs after the lock is
        // released. With an alias that is neither of the two, m_handler becomes null.
        std::lock_guard<std::mutex> lock(m_mutex);
        former = m_handler;
        m_handler = handler;
        manager = m_updateManager;
    }
    former.reset(); // a second start replaces the first one's handler

    // Null when start comes without setup; the remaining steps run all the same.
    if (manager)
        manager->runCommand();
    setUsable(true);
    getNewLogicalDrive();
    sendStartedEvent();
}

void FrameworkApplication::stop()
{
    AbstractApplication::stop();
    stopDownloadUpdate();
    // The copy keeps the handler alive through the call. Under any other alias the handler goes on
    // listening until it is replaced or destroyed.
    std::shared_ptr<AbstractSystemEventsHandler> handler = getSystemEventsHandler();
    if (handler && coreres::CoreRes::getMetaTag(L"APPALIAS") == L"MANAGER")
        handler->stop();
}

// Nothing to undo here: the destructor, reached through dispose, releases the members.
void FrameworkApplication::tearDown() const {}

void FrameworkApplication::sendStartedEvent()
{
    // Repeated for a caller that sends the event without going through start.
    setUsable(true);
    getEventQueue()->push(std::make_shared<app::EngineAppStartedEvent>(getApplicationPath()));
}

void FrameworkApplication::checkUpdate(const std::string& product, const std::string& version,
                                       const std::string& vendorId, const std::string& productId, unsigned long,
                                       unsigned long, const std::string& language, const fs::path& folder,
                                       const std::wstring& kind, bool launchedByManager)
{
    const std::shared_ptr<update::UpdateManager> manager = getUpdateManager();
    if (!manager)
        return;
    // The service knows an installation by its identifier; the manager
    // refuses a check without one.
    const std::string serial = tools::narrow(tools::FileSystemTools::getSystemDiskId());
    manager->checkForUpdate(product, version, vendorId, productId, serial, language, folder.wstring(), modeOf(kind),
                            launchedByManager);
}

void FrameworkApplication::downloadUpdate(const fs::path& folder)
{
    if (const std::shared_ptr<update::UpdateManager> manager = getUpdateManager())
        manager->downloadUpdate(folder.wstring());
}

void FrameworkApplication::stopDownloadUpdate()
{
    if (const std::shared_ptr<update::UpdateManager> manager = getUpdateManager())
        manager->stopDownloadUpdate();
}

void FrameworkApplication::launchUpdate(const fs::path& installedPath, const fs::path& newApplicationPath,
                                        bool deleteDownload)
{
    if (const std::shared_ptr<update::UpdateManager> manager = getUpdateManager())
        manager->launchUpdate(installedPath.wstring(), newApplicationPath.wstring(), deleteDownload);
}

void FrameworkApplication::setLangue(const std::string& language)
{
    coreres::CoreRes::setLanguage(tools::widen(language));
}

void FrameworkApplication::scanDevice(bool reset)
{
    // The cast gives null both when there is no handler and when it is the desktop one.
    const auto handler = std::dynamic_pointer_cast<SystemEventsHandlerBM>(getSystemEventsHandler());
    if (handler)
        handler->scanDevice(reset);
}

void FrameworkApplication::startButtonListener(const std::wstring& serial)
{
    auto listener = std::make_shared<system::BrellonButtonListener>(serial, getEventQueue());
    // Declared outside the block, so the former listener is destroyed after the lock is released.
    // The new one already exists by then.
    std::shared_ptr<system::BrellonButtonListener> former;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        former = m_buttonListener;
        m_buttonListener = listener;
    }
}

bool FrameworkApplication::createDesktopLoginItem(const fs::path& path)
{
    // Keep the name, alias and version here the same as in removeDesktopLoginItem, so that both
    // speak of the same item.
    return tools::ServiceManager(path, L"BackupManager", L"MANAGER", L"1.0.0").installStartupItem(path);
}

bool FrameworkApplication::removeDesktopLoginItem(const fs::path& path)
{
    return tools::ServiceManager(path, L"BackupManager", L"MANAGER", L"1.0.0").uninstallStartupItem(path);
}

fs::path FrameworkApplication::installFolder(const std::wstring& alias)
{
    const std::wstring configured = aliasKey(L"APPLICATION_INSTALL_PATH", alias);
    // Done on the configured text, because the variable names are gone once getResolvedPathName
    // has replaced them.
    checkVariables(configured);
    // Normalised before the guards look at it, so that /opt/x/../.. is judged as the root it
    // really means.
    const fs::path folder =
        fs::path(tools::narrowPath(tools::FileSystemTools::getResolvedPathName(configured))).lexically_normal();
    if (!folder.is_absolute())
        throw std::invalid_argument("the install folder is not absolute: " + folder.string());
    const char* home = std::getenv("HOME");
    // With HOME at /home/u, the folders /, /home and /home/u are refused, while /home/u/Apps is
    // accepted. Without HOME only the root is guarded.
    if (guarded(folder, fs::path("/")) || (home != nullptr && guarded(folder, fs::path(home))))
        throw std::invalid_argument("the install folder holds the home folder or the root: " + folder.string());
    return folder;
}

bool FrameworkApplication::xstallSoftware(const std::wstring& alias, bool install)
{
    dbg::Log log("xstallSoftware");
    const std::wstring name = aliasKey(L"APPLICATION_NAME", alias);
    // The name must be one component below the folder: a slash or .. would lead elsewhere, and .
    // would mean the folder itself. aliasKey has already refused an empty name. This check and
    // those of installFolder throw before anything is changed, for an install too.
    if (name.find(L'/') != std::wstring::npos || name == L"." || name == L"..")
        throw std::invalid_argument("the application name is not a file name: " + tools::narrow(name));
    const fs::path folder = installFolder(alias);
    const fs::path application = folder / tools::narrowPath(name);

    if (install) {
        std::wstring ownName, ownPath;
        {
            // Copied under the lock, since setup writes both; the action then carries its own
            // values to the main worker.
            std::lock_guard<std::mutex> lock(m_mutex);
            ownName = m_applicationName;
            ownPath = m_setupPath;
        }
        getActionQueue()->push(std::make_shared<tools::ApplicationInstallerAction>(
            getEventQueue(), name, folder.wstring(), ownName, ownPath, getProductVersion(), alias));
        return true;
    }

    // The installer registered the installed application itself.
    tools::ServiceManager(application, name, L"MANAGER", L"1.0.0").doUnRegister();
    // Comes after the login item is removed and before anything else, so that the running
    // application does not end itself or delete its own files.
    if (coreres::CoreRes::getMetaTag(L"APPALIAS") == alias)
        return true;
    try {
        // Processes are ended before their files go. Only a standard exception from this block
        // turns into false; one thrown earlier reaches the caller.
        endProcessesIn(application);
        tools::FileSystemTools::remove(application.wstring());
        boost::system::error_code error;
        // error is read last, after is_empty has set it. If removing the empty folder fails, the
        // result is still true, because the application itself is gone.
        if (fs::is_directory(folder, error) && fs::is_empty(folder, error) && !error)
            fs::remove(folder, error); // another product's application keeps it
    } catch (const std::exception& e) {
        log << "Remove Manager executable file throw exception " << e.what();
        return false;
    }
    return true;
}

std::shared_ptr<AbstractSystemEventsHandler> FrameworkApplication::getSystemEventsHandler() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handler;
}

// Returns a copy taken under the lock, so the manager stays alive for the length of a caller's
// call even if setup replaces it.
std::shared_ptr<update::UpdateManager> FrameworkApplication::getUpdateManager() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_updateManager;
}

} // namespace application
} // namespace qx
