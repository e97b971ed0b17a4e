#pragma once
// The application object behind the application services (qxAPP_): one per
// process, from qxAPP_Setup to qxAPP_TearDown, independent of the engine
// facade. It carries the update manager (made by setup), the volume handler
// chosen at start by the running application's alias ("MANAGER": the
// button-mode handler, "DESKTOP": the desktop handler, any other: none),
// the device button listener, the companion manager's login items and its
// installation and removal. Its events go through its own event queue,
// normally to the host callback.
//
// Start pushes "engine_starting" before anything else and "engine_started"
// (with the drive of the application path's folder) last.
//
// Removal of an application (xstallSoftware with install false) takes away
// only <install folder>/<application name> of that alias, then the install
// folder when nothing else is left in it (product lines share a vendor
// folder). The install folder is refused (std::invalid_argument) when it is
// not absolute, names a variable that is not set, is "/" or the home folder
// or an ancestor of either, or is a key without value. Before the removal,
// the user's own processes whose program lies in that application are
// ended (terminated, killed when they do not end in time). Nothing is
// removed or ended when the alias is the running application's own; its
// login item is removed in every case.
//
// Destruction finishes the main worker (it runs the actions queued before)
// and joins it before the handler, the button listener and the update
// manager go; the handler unregisters from its listener before its state
// goes.
//
// Threads: the exported functions call it from one thread at a time (the
// singleton is made and released without a lock). Volume notifications run
// on the listener's thread inside the handler; update and installer work
// on the main worker. A small mutex guards the members the two sides share.

#include "application/AbstractApplication.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace update {
class UpdateManager;
}
namespace system {
class BrellonButtonListener;
}

namespace application {

class AbstractSystemEventsHandler;

class FrameworkApplication : public AbstractApplication {
  public:
    static std::shared_ptr<FrameworkApplication> getInstance();
    static bool asInstance();
    // Stops the object and lets it go; a later getInstance makes a new one.
    static void dispose();

    ~FrameworkApplication() override;

    // Makes the update manager (over the main action queue, the event queue,
    // the data path completed and normalised, the name and the arguments; a
    // null vector counts as no arguments).
    void setup(const std::wstring& dataPath, const std::wstring& name, int argc, char** argv) const override;
    void start(const std::wstring& dataPath, const std::wstring& productId,
               const std::wstring& productVersion) override;
    // Usable false; stops a download; the manager's handler stops.
    void stop() override;
    void tearDown() const override;
    void sendStartedEvent() override;

    // Nothing without an update manager. The kind word maps exactly
    // ("FIRSTINSTALL" 0, "NEXTLAUNCH" 1, "MANUALUPDATE" 2, "FORCEUPDATE" 3,
    // "MANAGER" 4, anything else 0); the installation's identifier is sent
    // as serial. The two numbers are not used.
    virtual void checkUpdate(const std::string& product, const std::string& version, const std::string& vendorId,
                             const std::string& productId, unsigned long unused1, unsigned long unused2,
                             const std::string& language, const boost::filesystem::path& folder,
                             const std::wstring& kind, bool launchedByManager);
    virtual void downloadUpdate(const boost::filesystem::path& folder);
    virtual void stopDownloadUpdate();
    virtual void launchUpdate(const boost::filesystem::path& installedPath,
                              const boost::filesystem::path& newApplicationPath, bool deleteDownload);
    // Language code such as "FR" or "fr_FR".
    virtual void setLangue(const std::string& language);

    // Scans when the handler is the button-mode one; otherwise nothing.
    void scanDevice(bool reset);
    void startButtonListener(const std::wstring& serial);
    bool createDesktopLoginItem(const boost::filesystem::path& path);
    bool removeDesktopLoginItem(const boost::filesystem::path& path);
    // Install: queues the installer (its outcome arrives as events), true.
    // Uninstall: see above; false when the removal failed.
    bool xstallSoftware(const std::wstring& alias, bool install);

    std::shared_ptr<AbstractSystemEventsHandler> getSystemEventsHandler() const;
    std::shared_ptr<update::UpdateManager> getUpdateManager() const;

    // The folder xstallSoftware works in for the alias: the configured
    // install folder with its variables replaced, checked as said above.
    static boost::filesystem::path installFolder(const std::wstring& alias);

  private:
    FrameworkApplication();

    mutable std::mutex m_mutex; // guards the members below
    mutable std::shared_ptr<update::UpdateManager> m_updateManager;
    mutable std::wstring m_setupPath;
    mutable std::wstring m_applicationName;
    std::shared_ptr<AbstractSystemEventsHandler> m_handler;
    std::shared_ptr<system::BrellonButtonListener> m_buttonListener;
};

} // namespace application
} // namespace qx
