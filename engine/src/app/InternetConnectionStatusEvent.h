#pragma once
// "internet_connection_status": one child element "internet" whose attribute
// "status" is "active" or "inactive".

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class InternetConnectionStatusEvent : public events::BasicEvent {
  public:
    explicit InternetConnectionStatusEvent(bool active);
    ~InternetConnectionStatusEvent() override;

    bool isActive() const { return m_active; }
    void save(TiXmlElement& element) const override;

  private:
    bool m_active;
};

} // namespace app
} // namespace qx
