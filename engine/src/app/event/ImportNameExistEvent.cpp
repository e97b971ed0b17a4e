/*
 * Reports a name clash: save appends the refused profile's name as the text of one child element,
 * after the base event's part.
 */
#include "app/event/ImportNameExistEvent.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace app {
namespace event {

ImportNameExistEvent::ImportNameExistEvent(const std::wstring& profileName)
    : BasicEvent("import_profile_name_exists"), m_profileName(profileName)
{
}

ImportNameExistEvent::~ImportNameExistEvent() = default;

void ImportNameExistEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlElement name("profileName");
    tools::TiXmlTools::SetElementSimpleValue(&name, m_profileName);
    // InsertEndChild stores a copy, so the local element may end here.
    element.InsertEndChild(name);
}

} // namespace event
} // namespace app
} // namespace qx
