// The installation side of the update manager: starting the new version,
// installing it over the installed one and starting the installed copy.

#include "update/UpdateManager.h"

#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "events/BasicEvent.h"
#include "platform/Env.h"
#include "platform/Launcher.h"
#include "platform/Processes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "update/BundleSwap.h"
#include "update/InstallHelper.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace qx {
namespace update {

namespace {

// Gives paths one form, so that parent_path() and the .app suffix test work on the last real name:
// /Apps/App.app/ and /Apps/App.app/. both become /Apps/App.app. A lone "/" is kept, since the loop
// stops at one character.
std::wstring absoluteNormalTrimmed(const std::wstring& path)
{
    std::wstring p = fs::absolute(fs::path(path)).lexically_normal().wstring();
    while (p.size() > 1 && (p.back() == L'/' || (p.size() > 2 && p.compare(p.size() - 2, 2, L"/.") == 0)))
        p.erase(p.back() == L'/' ? p.size() - 1 : p.size() - 2);
    return p;
}

bool endsWithApp(const std::wstring& name)
{
    return name.size() >= 4 && name.compare(name.size() - 4, 4, L".app") == 0;
}

std::wstring shortNameOf(const std::wstring& bundle)
{
    return endsWithApp(bundle) ? bundle.substr(0, bundle.size() - 4) : bundle;
}

// A zero or negative duration returns at once, so a Timing of zeros removes the waits.
void pause(std::chrono::milliseconds duration)
{
    if (duration.count() > 0)
        boost::this_thread::sleep_for(boost::chrono::milliseconds(duration.count()));
}

// The one error code that makes copyAndExecute turn to the root helper; a FileException with
// another code ends the installation.
const int kAccessDenied = 13;

// The program of a bundle is made 0755 before it starts, whatever modes the
// unpacking or the copy left it: only a plain file of ours, never through
// a link, and never with a set-id bit.
void makeRunnable(const std::string& executable, dbg::Log& log)
{
    // lstat describes a link rather than its target, so a linked program fails the plain file test
    // and its mode is left alone.
    struct stat st;
    if (::lstat(executable.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        return;
    // The mask includes the set-id and sticky bits, so 04755 differs from 0755 and is reset too. A
    // failed chmod is only logged; the start is still tried and its own result decides.
    if ((st.st_mode & 07777) != 0755 && ::chmod(executable.c_str(), 0755) != 0)
        log << "chmod error " << std::strerror(errno);
}

} // namespace

std::wstring UpdateManager::bundleName() const
{
    return endsWithApp(applicationName_) ? applicationName_ : applicationName_ + L".app";
}

// Builds the command line that runCommand of the new process will read. The call blocks for
// launchPause, then pushes exactly one of its two events.
void UpdateManager::launchUpdate(const std::wstring& currentLocation, const std::wstring& newExecutable,
                                 bool deleteFlag)
{
    dbg::Log log("launchUpdate");
    const bool manager = coreres::CoreRes::getMetaTag(L"APPALIAS") == L"MANAGER";
    const fs::path current(absoluteNormalTrimmed(currentLocation));
    const fs::path executable(absoluteNormalTrimmed(newExecutable));
    // For /Apps/App.app and /data/update/App.app/Contents/MacOS/App this gives --moveto /Apps and
    // --fromto /data/update/App.app: three parents up from the executable is its bundle. A manager
    // passes /Apps/App.app itself to --moveto, as there the destination is the bundle.
    std::vector<std::wstring> args{L"--moveto", manager ? current.wstring() : current.parent_path().wstring(),
                                   L"--fromto", executable.parent_path().parent_path().parent_path().wstring()};
    if (deleteFlag)
        args.push_back(L"--needdelete");
    if (manager) {
        args.push_back(L"--no-auto-update");
        args.push_back(L"--no-autoscan");
    }
    Timing timing;
    {
        // The timing is copied so that the mutex is free during the pause and the push.
        boost::mutex::scoped_lock lock(mutex_);
        timing = timing_;
    }
    pause(timing.launchPause);
    push(launchApplication(executable.wstring(), args, L"") ? "update_launched" : "update_launchfailed");
}

bool UpdateManager::launchApplication(const std::wstring& location, const std::vector<std::wstring>& args,
                                      const std::wstring& name)
{
    dbg::Log log("launchApplication");
    const fs::path place(absoluteNormalTrimmed(location));
    bool manager = false;
    // The layout follows the arguments rather than the mode_ field, so a caller that adds
    // --isManager must also pass the bundle itself as location.
    for (const std::wstring& a : args)
        manager = manager || a == L"--isManager";
    fs::path executable;
    fs::path folder;
    if (!name.empty()) {
        const std::wstring shortName = shortNameOf(name);
        executable = manager ? place / L"Contents/MacOS" / shortName
                             : place / (shortName + L".app") / L"Contents/MacOS" / shortName;
        folder = place.parent_path();
    } else {
        // <folder>/<Name>.app/Contents/MacOS/<Name>
        executable = place;
        // Four parents up from /data/update/App.app/Contents/MacOS/App is /data/update, so the
        // program does not work inside its own bundle.
        folder = place.parent_path().parent_path().parent_path().parent_path();
    }
    // The parent of "/" is empty, which would name no working folder.
    if (folder.empty())
        folder = "/";
    log << "Launch app : " << executable.wstring();
    std::vector<std::string> narrowArgs;
    // The path conversions are inside the try as well, so an exception from them or from the
    // launcher becomes a logged false and callers need to handle only the return value.
    try {
        for (const std::wstring& a : args)
            narrowArgs.push_back(tools::narrowPath(a));
        const std::string program = tools::narrowPath(executable.wstring());
        makeRunnable(program, log);
        const int e = platform::Env::launcher()->startDetached(program, narrowArgs,
                                                               tools::narrowPath(folder.wstring()));
        if (e != 0) {
            log << "execl error " << std::strerror(e);
            return false;
        }
    } catch (const std::exception& e) {
        log << "launch error " << e.what();
        return false;
    }
    return true;
}

// Process paths are compared as exact text, so links in the wanted path are resolved first;
// weakly_canonical also accepts a path whose last parts do not exist. If resolving fails, the
// plain absolute path is compared instead.
bool UpdateManager::isProcessRunning(const std::wstring& executable) const
{
    boost::system::error_code ec;
    fs::path wanted = fs::weakly_canonical(fs::path(absoluteNormalTrimmed(executable)), ec);
    if (ec)
        wanted = fs::path(absoluteNormalTrimmed(executable));
    const std::string text = tools::narrowPath(wanted.wstring());
    for (const platform::ProcessInfo& p : platform::Env::processes()->listOwn()) {
        if (p.executable == text)
            return true;
    }
    return false;
}

// Looks at least once, even with an instanceWait of zero, and tests the deadline only while the
// program is still running. With the default values it looks every 500 ms for about 60 seconds;
// the last pause may carry it slightly past the bound.
bool UpdateManager::waitForExit(const std::wstring& executable) const
{
    Timing timing;
    {
        boost::mutex::scoped_lock lock(mutex_);
        timing = timing_;
    }
    // The steady clock keeps the bound right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + timing.instanceWait;
    while (isProcessRunning(executable)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pause(timing.poll);
    }
    return true;
}

bool UpdateManager::isUpdateAvailableForInstall() const
{
    // An empty name would make bundleName() return just ".app", so it is answered before the disk
    // is asked.
    if (applicationName_.empty())
        return false;
    boost::system::error_code ec;
    return fs::exists(fs::path(dataFolder_) / bundleName(), ec);
}

// Two results are read in order: e tells whether pkexec could be started at all, and status, how
// it ended, counts only when e is 0. Only kInstalled gives true; each other outcome is logged and
// returned as false, which copyAndExecute turns into its event.
bool UpdateManager::copyWithRootHelper(const std::wstring& sourceBundle, const std::wstring& targetBundle)
{
    dbg::Log log("copyWithRootHelper");
    int status = -1;
    int e = 0;
    try {
        e = platform::Env::launcher()->run(
            InstallHelper::kPkexec,
            {InstallHelper::kProgram, tools::narrowPath(sourceBundle), tools::narrowPath(targetBundle)}, status);
    } catch (const std::exception& ex) {
        log << "administrator copy not started: " << ex.what();
        return false;
    }
    if (e == ENOENT) {
        log << "administrator copy not started: pkexec is not installed";
        return false;
    }
    if (e != 0) {
        log << "administrator copy not started: " << std::strerror(e);
        return false;
    }
    // 126 and 127 are pkexec's own exit codes for a request that was dismissed or not authorized;
    // the named constants are the helper's answers.
    switch (status) {
    case InstallHelper::kInstalled:
        return true;
    case 126:
        log << "administrator right declined";
        break;
    case 127:
        log << "administrator right not obtained: polkit refused or is not available";
        break;
    case InstallHelper::kRefused:
        log << "the install helper refused the paths";
        break;
    case InstallHelper::kFailed:
        log << "the install helper could not install; the old version is kept";
        break;
    default:
        log << "the install helper ended with status " << status;
        break;
    }
    return false;
}

// Runs in the new version, started from the download folder, and blocks through the copy and
// relaunchPause. The delete flag decides three things that must agree: the target, the relaunch
// arguments and how launchApplication reads the destination.
void UpdateManager::copyAndExecute(const std::wstring& source, const std::wstring& destination, bool deleteFlag)
{
    dbg::Log log("copyAndExecute");
    std::wstring sourceText = absoluteNormalTrimmed(source);
    // Tested after trimming, since a trailing slash would hide an existing suffix and lead to
    // App.app/.app.
    if (!endsWithApp(sourceText))
        sourceText += L".app";
    const std::wstring bundle = bundleName();
    std::wstring folderToDelete;
    Timing timing;
    {
        boost::mutex::scoped_lock lock(mutex_);
        folderToDelete = folderToDelete_;
        timing = timing_;
    }
    // The installed copy gets --delete with the folder taken from --fromto, so its own runCommand
    // waits for this process to quit and then removes the download. runCommand must therefore have
    // stored folderToDelete_ before this call.
    const std::vector<std::wstring> relaunch =
        deleteFlag ? std::vector<std::wstring>{L"--delete", folderToDelete}
                   : std::vector<std::wstring>{L"--isManager", L"--no-auto-update"};
    // With the delete flag the bundle goes into the destination folder; in
    // manager mode the destination is the bundle itself.
    const std::wstring target =
        deleteFlag ? (fs::path(absoluteNormalTrimmed(destination)) / bundle).wstring() : absoluteNormalTrimmed(destination);
    const std::wstring executable = L"Contents/MacOS/" + shortNameOf(bundle);
    log << "install " << sourceText << " as " << target;
    try {
        BundleSwap::install(sourceText, target, executable);
        push("update_endcopy");
    } catch (const tools::FileException& e) {
        // Administrator rights would not cure another kind of error, so the helper is asked only
        // when access was denied. Both ways out push the same event, and the log tells them apart.
        if (e.getErrorCode() != kAccessDenied) {
            log << "else of first boost filesystem error " << e.what();
            push("update_launchfailed_accessdenied");
            return;
        }
        log << "access denied; asking for the administrator right";
        // When the helper succeeds, control falls through to the relaunch below without
        // update_endcopy.
        if (!copyWithRootHelper(sourceText, target)) {
            push("update_launchfailed_accessdenied");
            return;
        }
    } catch (const std::exception& e) {
        log << "some exception " << e.what();
        push("update_launchfailed_accessdenied");
        return;
    }
    pause(timing.relaunchPause);
    // The destination is passed, not target, because launchApplication appends App.app itself
    // unless --isManager is among the arguments; passing target with the delete flag would give
    // /Apps/App.app/App.app.
    push(launchApplication(absoluteNormalTrimmed(destination), relaunch, bundle) ? "update_launched"
                                                                          : "update_launchfailed");
}

std::int32_t folderSize(const std::wstring& path)
{
    try {
        const fs::path p(path);
        boost::system::error_code ec;
        const fs::file_status st = fs::symlink_status(p, ec);
        // A missing path ends here with 0, before the iterator below could throw on it.
        if (ec || !fs::exists(st))
            return 0;
        if (fs::is_regular_file(st))
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(fs::file_size(p)));
        std::uint32_t total = 0;
        // By default the iterator does not descend into linked folders, and symlink_status below
        // keeps linked files out of the sum. An error partway throws, and the handler gives 0
        // rather than a partial total.
        for (fs::recursive_directory_iterator it(p), end; it != end; ++it) {
            if (fs::is_regular_file(it->symlink_status()))
                total += static_cast<std::uint32_t>(fs::file_size(it->path()));
        }
        return static_cast<std::int32_t>(total);
    } catch (...) {
        return 0;
    }
}

} // namespace update
} // namespace qx
