#pragma once
// The companion manager's volume handler: every volume notification scans
// the drives for a backup installation (the backup application at its
// configured place on the drive's root, FileSystemTools::isBackupInstalled).
// A drive newly found with one gives "backup_installation_found"; a drive
// that carried one and is no longer listed gives
// "backup_installation_device_unplugged"; both carry the installation path
// <drive root>/<application path>/<application name> of the alias BACKUP.
// When the configuration's "BUTTON_MODE" is exactly "true", a newly found
// drive also starts the listener of the device's backup button (its serial
// in lower case).
//
// scanDevice(true) forgets the installations found so far, so each is
// reported again. stop() ends a scan in progress before its next drive and
// makes every later scan return at once; a scan ended so reports nothing
// more and keeps the installations it knew.
//
// Threads: scans (from notifications and from the caller of scanDevice)
// are serialised by one scan lock shared by every instance, held while the
// events are pushed; the stopped flag is read and set under a stop lock of
// its own, so stop() never waits for a scan.

#include "application/AbstractSystemEventsHandler.h"
#include "tools/LogicalDrive.h"

#include <mutex>
#include <string>
#include <vector>

namespace qx {
namespace system {
class BrellonButtonListener;
}

namespace application {

class SystemEventsHandlerBM : public AbstractSystemEventsHandler {
  public:
    SystemEventsHandlerBM(std::shared_ptr<system::SystemEventsListener> listener,
                          std::shared_ptr<events::EventQueue> queue);
    ~SystemEventsHandlerBM() override;

    // Both scan without reset.
    void systemMessageLogicalVolumeAdded() override;
    void systemMessageLogicalVolumeRemoved() override;
    // Sets the stopped flag, then the base stop.
    void stop() override;

    void scanDevice(bool reset);
    // Makes a listener for the device and keeps it, releasing a former one.
    void startButtonListener(const std::wstring& serial);

    // The installation path of a drive root (see above).
    static std::wstring installationPath(const std::wstring& root);

  private:
    bool isStopped() const;

    std::vector<tools::LogicalDrive> m_installations; // under the scan lock
    mutable std::mutex m_listenerMutex;               // guards m_buttonListener
    std::shared_ptr<system::BrellonButtonListener> m_buttonListener;
    bool m_stopped = false; // under the stop lock
};

} // namespace application
} // namespace qx
