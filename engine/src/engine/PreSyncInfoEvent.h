#pragma once
// "presync_info": the progress of a run's preparation, one child element
// "count" with the count in decimal.

#include "events/BasicEvent.h"

#include <cstdint>

namespace qx {
namespace engine {

class PreSyncInfoEvent : public qx::events::BasicEvent {
  public:
    explicit PreSyncInfoEvent(std::uint32_t count);
    ~PreSyncInfoEvent() override;

    std::uint32_t getCount() const { return m_count; }
    // A run's preparation writes many: write prints the same text directly.
    void save(TiXmlElement& element) const final;
    void write(qx::events::EventWriter& writer) const final;

  private:
    const std::uint32_t m_count;
};

} // namespace engine
} // namespace qx
