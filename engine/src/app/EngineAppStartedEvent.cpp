/*
 * Builds the drive element once, in the constructor, and wraps it at each save.
 */
#include "app/EngineAppStartedEvent.h"

#include "app/EngineStartedEvent.h"

namespace qx {
namespace app {

EngineAppStartedEvent::EngineAppStartedEvent(const std::wstring& applicationPath)
    : BasicEvent("engine_started"), m_drive("drive")
{
    addApplicationDrive(m_drive, applicationPath);
}

EngineAppStartedEvent::~EngineAppStartedEvent() = default;

void EngineAppStartedEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlElement start("start");
    // InsertEndChild stores a clone, so m_drive stays unchanged and the event can be saved again.
    start.InsertEndChild(m_drive);
    element.InsertEndChild(start);
}

} // namespace app
} // namespace qx
