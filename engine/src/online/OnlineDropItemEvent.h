#pragma once
// "online_drop_item_event": one step of the upload of a dropped item. save
// writes a child "uri" with the item's path, then a child "status" with the
// status word of a sync item ("UNKNOWN" for a value outside 0 to 15).
// Immutable; any thread.

#include "engine/AbstractSyncItemEvent.h"
#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace online {

class OnlineDropItemEvent : public events::BasicEvent {
  public:
    OnlineDropItemEvent(const std::string& uri, engine::AbstractSyncItemEvent::Status status);
    ~OnlineDropItemEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    const std::string m_uri;
    const engine::AbstractSyncItemEvent::Status m_status;
};

} // namespace online
} // namespace qx
