#pragma once
// "profile_last_backup_summary": what a profile's backup folder holds after
// its last backup, as the children "profileName", "fileCount" and "dataSize"
// (their texts; the numbers in decimal).

#include "events/BasicEvent.h"

#include <cstdint>
#include <string>

namespace qx {
namespace app {

class UpdateProfileBackupSummary : public events::BasicEvent {
  public:
    UpdateProfileBackupSummary(const std::wstring& profileName, std::uint64_t fileCount,
                               std::uint64_t dataSize);
    ~UpdateProfileBackupSummary() override;

    void save(TiXmlElement& element) const override;

  private:
    std::wstring m_profileName;
    std::uint64_t m_fileCount;
    std::uint64_t m_dataSize;
};

} // namespace app
} // namespace qx
