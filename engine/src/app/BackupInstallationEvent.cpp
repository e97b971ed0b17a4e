/*
 * Gives the two installation events their type names and writes the installation path into their
 * XML form.
 */
#include "app/BackupInstallationEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

const char* const BackupInstallationFoundOnDevice::TYPE = "backup_installation_found";
const char* const BackupInstallationDeviceUnplugged::TYPE = "backup_installation_device_unplugged";

BackupInstallationEvent::BackupInstallationEvent(const std::string& type, const std::wstring& installationPath)
    : BasicEvent(type), m_installationPath(installationPath)
{
}

BackupInstallationEvent::~BackupInstallationEvent() = default;

void BackupInstallationEvent::save(TiXmlElement& element) const
{
    // The base writes its part first; the path is then added as an attribute of the same element,
    // not as a child.
    BasicEvent::save(element);
    tools::TiXmlTools::SetElementAttribute(&element, "installationPath", m_installationPath);
}

} // namespace app
} // namespace qx
