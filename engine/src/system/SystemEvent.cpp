/*
 * Carries one text, copied at construction, and writes it after BasicEvent has saved its own part
 * into the same element.
 */
#include "system/SystemEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace system {

const char* const SystemEvent::TYPE = "sys_event";

SystemEvent::SystemEvent(const std::wstring& message) : BasicEvent(TYPE), m_message(message) {}

SystemEvent::~SystemEvent() = default;

void SystemEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "message", m_message);
}

} // namespace system
} // namespace qx
