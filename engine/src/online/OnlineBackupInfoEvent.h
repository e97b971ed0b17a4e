#pragma once
// "online_backup_info": the progress of an online transfer and the
// account's spaces. save writes the children "percent", "bytesCompleted",
// "bytesToTransfer", "usedOnlineSpace", "totalOnlineSpace" (decimal, 64-bit
// counts in full) and "fileName" (UTF-8). Part of the vocabulary the GUI
// reads; the engine does not emit it. Immutable; any thread.

#include "events/BasicEvent.h"

#include <cstdint>
#include <string>

namespace qx {
namespace online {

class OnlineBackupInfoEvent : public events::BasicEvent {
  public:
    OnlineBackupInfoEvent(std::uint32_t percent, std::uint64_t bytesCompleted, std::uint64_t bytesToTransfer,
                          std::uint64_t usedOnlineSpace, std::uint64_t totalOnlineSpace,
                          const std::wstring& fileName);
    ~OnlineBackupInfoEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    const std::uint32_t m_percent;
    const std::uint64_t m_bytesCompleted;
    const std::uint64_t m_bytesToTransfer;
    const std::uint64_t m_usedOnlineSpace;
    const std::uint64_t m_totalOnlineSpace;
    const std::wstring m_fileName;
};

} // namespace online
} // namespace qx
