#pragma once
// The end of an online backup: "online_backup_end", or "online_vault_end"
// for the online backup of a vault (the creator gives the type word). save
// writes a child "status" with the end status as its number: 0 the backup
// ran to its end, 1 it was interrupted (stopped or failed). Immutable; any
// thread.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace online {

class OnlineBackupEndEvent : public events::BasicEvent {
  public:
    enum BackupEndStatus : int { COMPLETE = 0, INTERRUPTED = 1 };

    OnlineBackupEndEvent(BackupEndStatus status, const std::string& type);
    ~OnlineBackupEndEvent() override;

    BackupEndStatus getStatus() const { return m_status; }
    void save(TiXmlElement& element) const override;

  private:
    const BackupEndStatus m_status;
};

} // namespace online
} // namespace qx
