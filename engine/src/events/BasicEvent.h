#pragma once
// An event that is only its type name. Every event of the engine derives from
// it; a derived save() calls BasicEvent::save first and then adds its content.

#include "events/IEvent.h"

namespace qx {
namespace events {

class BasicEvent : public IEvent {
  public:
    explicit BasicEvent(const std::string& type);
    ~BasicEvent() override;

    const std::string& getType() const override;
    // Sets the attribute "type" to getType() (read through the interface).
    void save(TiXmlElement& element) const override;

  private:
    const std::string m_type;
};

} // namespace events
} // namespace qx
