#pragma once
// "profile_last_backup_date": the date of a profile's last backup, as the
// children "profileName" and "date" (their texts, UTF-8).

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {

class UpdateProfileBackupDateEvent : public events::BasicEvent {
  public:
    UpdateProfileBackupDateEvent(const std::wstring& profileName, const std::wstring& date);
    ~UpdateProfileBackupDateEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    std::wstring m_profileName;
    std::wstring m_date;
};

} // namespace app
} // namespace qx
