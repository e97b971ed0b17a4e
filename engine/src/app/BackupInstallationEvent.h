#pragma once
// A backup installation on a device: "backup_installation_found" when a
// scan finds one, "backup_installation_device_unplugged" when the device
// that carried it is gone. Both carry the attribute "installationPath" (the
// installation's path in UTF-8), the same text for one installation, so a
// listener pairs the two.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {

class BackupInstallationEvent : public events::BasicEvent {
  public:
    BackupInstallationEvent(const std::string& type, const std::wstring& installationPath);
    ~BackupInstallationEvent() override;

    void save(TiXmlElement& element) const override;
    const std::wstring& getInstallationPath() const { return m_installationPath; }

  private:
    const std::wstring m_installationPath;
};

class BackupInstallationFoundOnDevice : public BackupInstallationEvent {
  public:
    static const char* const TYPE; // "backup_installation_found"
    explicit BackupInstallationFoundOnDevice(const std::wstring& path) : BackupInstallationEvent(TYPE, path) {}
};

class BackupInstallationDeviceUnplugged : public BackupInstallationEvent {
  public:
    static const char* const TYPE; // "backup_installation_device_unplugged"
    explicit BackupInstallationDeviceUnplugged(const std::wstring& path) : BackupInstallationEvent(TYPE, path) {}
};

} // namespace app
} // namespace qx
