#pragma once
// "copy_end": the end of a restore, one child element "status":
// "COMPLETE", "INTERRUPTED", or "UNKNOWN" for any other value.

#include "events/BasicEvent.h"

namespace qx {
namespace events {
namespace basicfs {

class CopyEndEvent : public BasicEvent {
  public:
    enum Status : int { COMPLETE = 0, INTERRUPTED = 1 };

    explicit CopyEndEvent(int status = COMPLETE);
    ~CopyEndEvent() override;

    int getStatus() const { return m_status; }
    void save(TiXmlElement& element) const override;

  private:
    const int m_status;
};

} // namespace basicfs
} // namespace events
} // namespace qx
