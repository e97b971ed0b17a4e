/*
 * Carries a profile's name and a date, both as given and unparsed, from the constructor to save,
 * which appends them as text children.
 */
#include "app/UpdateProfileBackupDateEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

UpdateProfileBackupDateEvent::UpdateProfileBackupDateEvent(const std::wstring& profileName,
                                                           const std::wstring& date)
    : BasicEvent("profile_last_backup_date"), m_profileName(profileName), m_date(date)
{
}

UpdateProfileBackupDateEvent::~UpdateProfileBackupDateEvent() = default;

void UpdateProfileBackupDateEvent::save(TiXmlElement& element) const
{
    // The base writes first, so the two children come after anything it adds.
    BasicEvent::save(element);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "profileName", m_profileName);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "date", m_date);
}

} // namespace app
} // namespace qx
