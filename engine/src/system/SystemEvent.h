#pragma once
// "sys_event": a message from the engine's system layer to the host (for
// example "--force-backup"), written as a child element "message".

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace system {

class SystemEvent : public qx::events::BasicEvent {
  public:
    static const char* const TYPE; // "sys_event"

    explicit SystemEvent(const std::wstring& message);
    ~SystemEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    const std::wstring m_message;
};

} // namespace system
} // namespace qx
