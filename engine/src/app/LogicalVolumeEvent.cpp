/*
 * Gives volume events their type names and their XML form: a subclass passes its TYPE up through
 * the constructors, and save adds the path to what BasicEvent writes.
 */
#include "app/LogicalVolumeEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace app {

const char* const LogicalVolumeEventAdded::TYPE = "logical_volume_added";
const char* const LogicalVolumeEventRemoved::TYPE = "logical_volume_removed";

LogicalVolumeEvent::LogicalVolumeEvent(const std::string& type, const std::wstring& path)
    : BasicEvent(type), m_path(path)
{
}

LogicalVolumeEvent::~LogicalVolumeEvent() = default;

void LogicalVolumeEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    tools::TiXmlTools::SetElementAttribute(&element, "path", m_path);
}

} // namespace app
} // namespace qx
