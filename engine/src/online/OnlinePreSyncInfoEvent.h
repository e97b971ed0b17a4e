#pragma once
// "online_pre_sync_info": how many items the comparison of an online backup
// has met so far; save writes a child "count" with the number. Immutable;
// any thread.

#include "events/BasicEvent.h"

#include <cstdint>

namespace qx {
namespace online {

class OnlinePreSyncInfoEvent : public events::BasicEvent {
  public:
    explicit OnlinePreSyncInfoEvent(std::uint32_t count);
    ~OnlinePreSyncInfoEvent() override;

    std::uint32_t getCount() const { return m_count; }
    void save(TiXmlElement& element) const override;

  private:
    const std::uint32_t m_count;
};

} // namespace online
} // namespace qx
