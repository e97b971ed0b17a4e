/*
 * Carries one profile's name and two unsigned 64-bit numbers from construction to save, which
 * writes them as child elements in a fixed order; nothing changes them in between, so repeated
 * saves write the same values.
 */
#include "app/UpdateProfileBackupSummary.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

UpdateProfileBackupSummary::UpdateProfileBackupSummary(const std::wstring& profileName,
                                                       std::uint64_t fileCount, std::uint64_t dataSize)
    : BasicEvent("profile_last_backup_summary"), m_profileName(profileName), m_fileCount(fileCount),
      m_dataSize(dataSize)
{
}

UpdateProfileBackupSummary::~UpdateProfileBackupSummary() = default;

void UpdateProfileBackupSummary::save(TiXmlElement& element) const
{
    // The base part comes first; the three children are added behind it.
    BasicEvent::save(element);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "profileName", m_profileName);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "fileCount", m_fileCount);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "dataSize", m_dataSize);
}

} // namespace app
} // namespace qx
