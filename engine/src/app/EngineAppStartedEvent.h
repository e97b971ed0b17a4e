#pragma once
// The application services' start events: "engine_starting" (no content)
// and "engine_started", whose content is
//   <start><drive .../></start>
// where "drive" carries the attributes of the listed drive whose root is
// the folder holding the application path (the same file-system object),
// and is empty when no drive is that folder. The drive is looked up when
// the event is made, so writing it never enumerates drives.

#include "events/BasicEvent.h"

#include <tinyxml.h>

#include <string>

namespace qx {
namespace app {

class EngineAppStartingEvent : public events::BasicEvent {
  public:
    EngineAppStartingEvent() : BasicEvent("engine_starting") {}
};

class EngineAppStartedEvent : public events::BasicEvent {
  public:
    explicit EngineAppStartedEvent(const std::wstring& applicationPath);
    ~EngineAppStartedEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    TiXmlElement m_drive;
};

} // namespace app
} // namespace qx
