#pragma once
// "online_drop_end": the end of an upload of dropped items. save writes a
// child "status" with the end status as its number: 0 the upload ran to its
// end, 1 it was stopped or failed. Immutable; any thread.

#include "events/BasicEvent.h"

namespace qx {
namespace online {

class OnlineDropEndEvent : public events::BasicEvent {
  public:
    enum BackupEndStatus : int { COMPLETE = 0, INTERRUPTED = 1 };

    explicit OnlineDropEndEvent(BackupEndStatus status);
    ~OnlineDropEndEvent() override;

    BackupEndStatus getStatus() const { return m_status; }
    void save(TiXmlElement& element) const override;

  private:
    const BackupEndStatus m_status;
};

} // namespace online
} // namespace qx
