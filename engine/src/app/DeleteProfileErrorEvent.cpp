/*
 * Keeps the name and wide error text of a failed deletion and converts the text only when the
 * event is saved.
 */
#include "app/DeleteProfileErrorEvent.h"

#include "tools/Strings.h"

#include <tinyxml.h>

namespace qx {
namespace app {

DeleteProfileErrorEvent::DeleteProfileErrorEvent(const std::wstring& profileName,
                                                 const std::wstring& errorMessage)
    : BasicEvent("deleteprofile_error"), m_profileName(profileName), m_errorMessage(errorMessage)
{
}

DeleteProfileErrorEvent::~DeleteProfileErrorEvent() = default;

void DeleteProfileErrorEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    // Narrowed here because TinyXML attributes hold narrow strings.
    element.SetAttribute("message", tools::narrow(m_errorMessage));
}

} // namespace app
} // namespace qx
