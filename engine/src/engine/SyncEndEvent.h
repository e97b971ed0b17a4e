#pragma once
// "sync_end": the end of a run, one child element "status": "COMPLETE",
// "INTERRUPTED", or "UNKNOWN" for any other value.

#include "events/BasicEvent.h"

namespace qx {
namespace engine {

class SyncEndEvent : public qx::events::BasicEvent {
  public:
    enum Status : int { COMPLETE = 0, INTERRUPTED = 1 };

    explicit SyncEndEvent(Status status);
    ~SyncEndEvent() override;

    Status getStatus() const { return m_status; }
    void save(TiXmlElement& element) const override;

  private:
    const Status m_status;
};

} // namespace engine
} // namespace qx
