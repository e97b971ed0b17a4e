#pragma once
// The engine's single entry to the software update, owned by the framework
// application: the update check and what it means by mode, the download of
// a new version, its installation over the installed one and the updater
// command line that each process of an update runs at its start.
//
// Check (checkForUpdate): the check runs on the action queue and reports on
// a private check queue; checkUpdateEvent turns each of its events into what
// the GUI is told on the application event queue, by the mode of the check:
//
//   from the check        FIRSTINSTALL    NEXTLAUNCH   MANUALUPDATE  FORCEUPDATE       MANAGER
//   update_check, new     proposedownload proposedown. proposedown.  downloadUpdate    -
//                         + online_provider
//   update_check, none    online_provider -            noupdate      contactsupport    -
//   update_check_error    online_provider the error    the error     the error         -
//                         "2"
//   campaign              the campaign, alone, in every mode
//   anything else         online_provider connectionerror (three middle modes)       -
//
// (update_proposedownload, update_noupdate, update_contactsupport and
// update_connectionerror are plain events.)
//
// Download (downloadUpdate): always into the sub-folder "update" of the
// folder given (of the data path when none was ever named), which carries
// the marker file kMarkerName. A download still running is stopped and
// waited for (at most Timing::downloadEndWait; past it the new one is
// refused with update_download_error "1") before the folder is touched, so
// no unpacking writes into a folder being emptied and a stopped download
// never announces its end. An existing "update" folder is emptied only
// when it carries the marker and is none of the protected places (the
// installed bundle, the data path, HOME, "/") and holds none of them; an
// unmarked one is used only when empty. The update address is checked
// before anything is removed: a missing or malformed one, or a folder that
// may not be used, gives update_download_error "1" and no download.
//
// Installation and command line: see launchUpdate, copyAndExecute and
// runCommand below.
//
// Threads: checkForUpdate, downloadUpdate, stopDownloadUpdate and the
// installation run on the caller's thread (the GUI's); checkUpdateEvent
// runs on the action queue's worker, and in FORCEUPDATE starts the download
// from there. The fields they share are guarded by one mutex, held briefly
// and never while an event or action is pushed. The manager must outlive the
// checks and downloads it queued: its owner ends the action queue's worker
// before it lets the manager go.

#include "actions/ActionQueue.h"
#include "events/EventQueue.h"
#include "events/EventQueueMsg.h"
#include "events/IObserver.h"

#include <boost/thread/mutex.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace update {

class UpdateAction;
class DownloadAction;

// Calls one function for every message of the queue it observes.
class NetEventsObserver : public qx::events::IObserver<qx::events::EventQueueMsg> {
  public:
    typedef std::function<void(std::shared_ptr<qx::events::EventQueueMsg>)> Callback;
    explicit NetEventsObserver(Callback callback) : callback_(std::move(callback)) {}
    void notify(std::shared_ptr<qx::events::EventQueueMsg> message) override { callback_(message); }

  private:
    Callback callback_;
};

class UpdateManager {
  public:
    enum State { FIRSTINSTALL = 0, NEXTLAUNCH = 1, MANUALUPDATE = 2, FORCEUPDATE = 3, MANAGER = 4 };
    // "FIRSTINSTALL" ... "MANAGER".
    static const char* stateWord(State state);

    static const wchar_t* const kDownloadFolderName; // "update"
    static const wchar_t* const kMarkerName;         // ".qxBackup-download"

    // The pauses and bounds of the installation and the command line.
    struct Timing {
        std::chrono::milliseconds launchPause{1000};   // before the new version starts
        std::chrono::milliseconds relaunchPause{5000}; // between the install and the relaunch
        std::chrono::milliseconds poll{500};           // while another instance runs
        std::chrono::milliseconds instanceWait{60000}; // at most, for another instance to quit
        std::chrono::milliseconds downloadEndWait{60000}; // at most, for a stopped download to end
    };

    // The arguments are copied (argument zero is the program).
    UpdateManager(std::shared_ptr<qx::actions::ActionQueue> actionQueue,
                  std::shared_ptr<qx::events::EventQueue> eventQueue, const std::wstring& path,
                  const std::wstring& applicationName, int argc, const char* const* argv);
    virtual ~UpdateManager();
    UpdateManager(const UpdateManager&) = delete;
    UpdateManager& operator=(const UpdateManager&) = delete;

    // Stops a download in progress, then (std::invalid_argument "empty
    // serial" for an empty serial, nothing else changed) keeps the folder
    // when not empty and the mode, and queues a check.
    void checkForUpdate(const std::string& product, const std::string& version, const std::string& vendorId,
                        const std::string& productId, const std::string& serial, const std::string& language,
                        const std::wstring& updateFolder, State mode, bool launcher);
    // The decision on one event of the check queue (see the table above).
    void checkUpdateEvent(std::shared_ptr<qx::events::EventQueueMsg> message);
    // Starts the download of the version the last check proposed into
    // <folder>/update (folder empty: the manager's update folder).
    // std::logic_error "Call checkForUpdate first." before a check has run.
    void downloadUpdate(const std::wstring& folder);
    // Removes queued downloads, stops the running one and forgets it.
    void stopDownloadUpdate();

    std::shared_ptr<qx::events::EventQueue> getEventQueue() const { return eventQueue_; }
    // The private queue of the check's events.
    std::shared_ptr<qx::events::EventQueue> getCheckEventQueue() const { return checkQueue_; }
    State getMode() const;
    std::wstring getUpdateFolder() const;

    // --- Installation ------------------------------------------------------

    // Starts the downloaded version (its executable inside the bundle in the
    // download folder) with "--moveto" <where to install> "--fromto" <its
    // bundle> ["--needdelete"] [manager: "--no-auto-update" "--no-autoscan"]
    // after launchPause; pushes "update_launched" or "update_launchfailed".
    void launchUpdate(const std::wstring& currentLocation, const std::wstring& newExecutable, bool deleteFlag);
    // Installs the bundle `source` as <destination>/<Name>.app (with the
    // delete flag) or as `destination` itself (manager mode), never removing
    // the installed version first: the new bundle is copied to a hidden
    // sibling, checked, swapped in by one rename, the old one removed after.
    // "update_endcopy" when the user could write there; when refused, the
    // root helper does the same through pkexec (no event of its own);
    // "update_launchfailed_accessdenied" when no copy was made. After
    // relaunchPause the installed copy is started ("--delete" <download
    // folder>, or "--isManager" "--no-auto-update"): "update_launched" or
    // "update_launchfailed". Never throws.
    void copyAndExecute(const std::wstring& source, const std::wstring& destination, bool deleteFlag);
    // Starts the bundle's executable detached (see platform::Launcher), with
    // the arguments exactly as given. name "<Name>.app" (or "<Name>"):
    // <location>/<Name>.app/Contents/MacOS/<Name>, or in manager mode
    // ("--isManager" among the arguments) <location>/Contents/MacOS/<Name>,
    // working in the parent of the location; no name: the location is the
    // executable, working in the folder that holds its bundle. The program
    // is made 0755 first when it is a plain file of the user's. True once
    // the program runs; false when it could not be started.
    bool launchApplication(const std::wstring& location, const std::vector<std::wstring>& args,
                           const std::wstring& name);
    // True when another process of the user runs exactly this executable.
    bool isProcessRunning(const std::wstring& executable) const;
    // The data folder holds the application's bundle.
    bool isUpdateAvailableForInstall() const;

    // --- Updater command line ----------------------------------------------

    // Reads the process arguments and does the update work asked:
    // "--moveto" installs (copyAndExecute) once the installed version has
    // quit, "--delete" removes a download folder once the version started
    // from it has quit; both waits are bounded by instanceWait. Results are
    // plain events: "update_parseerror <message>", "update_copyerror : ...",
    // "update_error <message>", "update_deleteerror <message> <path>",
    // "update_enddelete", "update_deletefailed", "update_done".
    void runCommand();

    void setTiming(const Timing& timing);

    // The folder `path` may be emptied or deleted as a download folder: it
    // is a real folder (no link) carrying the marker file, and none of the
    // protected places is it or lies below it.
    bool isDisposableDownloadFolder(const std::wstring& path) const;

  private:
    void push(const std::string& type);
    // Makes <base>/update ready to receive a download; throws
    // std::runtime_error when it may not be used.
    std::wstring prepareDownloadFolder(const std::wstring& base);
    std::vector<std::wstring> protectedPaths() const;
    // Waits until nobody runs the executable; false when the bound passed.
    bool waitForExit(const std::wstring& executable) const;
    bool copyWithRootHelper(const std::wstring& sourceBundle, const std::wstring& targetBundle);
    std::wstring bundleName() const;

    std::shared_ptr<qx::actions::ActionQueue> actionQueue_;
    std::shared_ptr<qx::events::EventQueue> eventQueue_;
    std::shared_ptr<qx::events::EventQueue> checkQueue_;
    std::shared_ptr<NetEventsObserver> checkObserver_;
    const std::wstring applicationName_;
    const std::wstring dataFolder_;
    const std::vector<std::string> arguments_;

    mutable boost::mutex mutex_; // guards the fields below
    std::shared_ptr<UpdateAction> currentCheck_;
    std::shared_ptr<DownloadAction> currentDownload_;
    State mode_ = FIRSTINSTALL;
    std::wstring updateFolder_;
    bool commandLine_ = false;
    bool deleteFlag_ = false;
    std::wstring folderToDelete_;
    Timing timing_;
};

// The total size in bytes of a file or of the files below a folder (links
// not followed); 0 for a missing path or when the walk fails.
std::int32_t folderSize(const std::wstring& path);

} // namespace update
} // namespace qx
