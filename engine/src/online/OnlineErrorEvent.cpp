/*
 * Writes an error as one nested element, whose last part a derived class can extend through
 * addDetail.
 */
#include "online/OnlineErrorEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

using tools::TiXmlTools;

OnlineErrorEvent::OnlineErrorEvent(const std::string& errorType, std::uint32_t errorCode)
    : BasicEvent("online_backup_error"), m_errorType(errorType), m_errorCode(errorCode)
{
}

OnlineErrorEvent::~OnlineErrorEvent() = default;

void OnlineErrorEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlElement* error = TiXmlTools::AddChildElement(&element, "error");
    TiXmlTools::SetElementAttribute(error, "type", m_errorType);
    TiXmlTools::AddElementSimpleElementValue(error, "code", std::to_string(m_errorCode));
    // Called last, so a derived event's detail follows "code" inside the same element.
    addDetail(*error);
}

// Empty by default: a plain error has only its type and code.
void OnlineErrorEvent::addDetail(TiXmlElement&) const {}

} // namespace online
} // namespace qx
