#include "system/SystemEvent.h"

#include "tools/Strings.h"

#include <tinyxml.h>

namespace qx {
namespace system {

const char* const SystemEvent::TYPE = "sys_event";

SystemEvent::SystemEvent(const std::wstring& message) : BasicEvent(TYPE), m_message(message) {}

SystemEvent::~SystemEvent() = default;

void SystemEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlElement* message = new TiXmlElement("message");
    message->LinkEndChild(new TiXmlText(qx::tools::narrow(m_message)));
    element.LinkEndChild(message);
}

} // namespace system
} // namespace qx
