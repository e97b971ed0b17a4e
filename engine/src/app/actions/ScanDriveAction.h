#pragma once
// The scan of drive roots, or of one folder chosen for an import, for the
// profile folders of backup installations, run once on the main worker.
//
// For each path, in order: its installation folder (the path joined with
// the localised "APP_DATA_PATH") is listed in the file system's order and
// every entry that is a folder is a profile folder found; files are
// ignored. A path that is not absolute, has no installation folder, or
// whose installation folder cannot be listed is skipped.
//
// Events, in this order, at the back of the queue:
// - "import_path_incorrect" when the scan is an import and found nothing;
// - the profile folders go to the desktop store (refreshDb); for each one
//   refused because its name is catalogued already ("sql_constraint_error"),
//   "import_profile_name_exists" with the folder's name; other refusals are
//   dropped and the scan goes on;
// - "scan_device_end" with the store's profiles (profilesOf), also when
//   there are none.
// An error of the store's listing leaves execute (the worker reports it)
// and no "scan_device_end" is sent. Without a store nothing is sent.
//
// Threads: the main worker; the store serialises its own operations.

#include "actions/IAction.h"

#include <list>
#include <memory>
#include <string>

class TiXmlElement;

namespace qx {
namespace desktop {
namespace profile {
class DesktopProfileProxyDao;
}
} // namespace desktop
namespace events {
class EventQueue;
}

namespace app {
namespace actions {

// Inside qx::app, "actions::" names this namespace; the engine's actions
// (actions::IAction, actions::ActionQueue, ...) stay reachable through it.
using namespace qx::actions;

class ScanDriveAction : public qx::actions::IAction {
  public:
    ScanDriveAction(const std::list<std::wstring>& paths,
                    std::shared_ptr<desktop::profile::DesktopProfileProxyDao> store,
                    std::shared_ptr<events::EventQueue> eventQueue, bool import);
    ~ScanDriveAction() override;

    void execute() override;

    // The element `profiles`: one `name` per profile of the store, in the
    // store's order, its text the name, its attributes `available`
    // ("true"/"false"), `destination` (UTF-8) and `isDefault` ("true" only
    // for the catalogue's default profile; all "false" when the catalogue
    // has none). Errors of the store go on.
    static TiXmlElement profilesOf(const desktop::profile::DesktopProfileProxyDao& store);

  private:
    const std::list<std::wstring> paths_;
    const std::shared_ptr<desktop::profile::DesktopProfileProxyDao> store_;
    const std::shared_ptr<events::EventQueue> eventQueue_;
    const bool import_;
};

} // namespace actions
} // namespace app
} // namespace qx
