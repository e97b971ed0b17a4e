/*
 * Holds a snapshot of transfer progress and account space, and writes it as XML children after the
 * base class's part. The values are fixed at construction, so each new state of the transfer needs
 * a new event.
 */
#include "online/OnlineBackupInfoEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

using tools::TiXmlTools;

// The percentage is taken as given, neither derived from the byte counts nor limited to 100:
// percent 40 with 5 of 10 bytes is written as 40.
OnlineBackupInfoEvent::OnlineBackupInfoEvent(std::uint32_t percent, std::uint64_t bytesCompleted,
                                             std::uint64_t bytesToTransfer, std::uint64_t usedOnlineSpace,
                                             std::uint64_t totalOnlineSpace, const std::wstring& fileName)
    : BasicEvent("online_backup_info"), m_percent(percent), m_bytesCompleted(bytesCompleted),
      m_bytesToTransfer(bytesToTransfer), m_usedOnlineSpace(usedOnlineSpace), m_totalOnlineSpace(totalOnlineSpace),
      m_fileName(fileName)
{
}

OnlineBackupInfoEvent::~OnlineBackupInfoEvent() = default;

void OnlineBackupInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    TiXmlTools::AddElementSimpleElementValue(&element, "percent", std::to_string(m_percent));
    TiXmlTools::AddElementSimpleElementValue(&element, "bytesCompleted", std::to_string(m_bytesCompleted));
    TiXmlTools::AddElementSimpleElementValue(&element, "bytesToTransfer", std::to_string(m_bytesToTransfer));
    TiXmlTools::AddElementSimpleElementValue(&element, "usedOnlineSpace", std::to_string(m_usedOnlineSpace));
    TiXmlTools::AddElementSimpleElementValue(&element, "totalOnlineSpace", std::to_string(m_totalOnlineSpace));
    // The name is a wide string and is passed on as such, unlike the numbers, which become decimal
    // text first.
    TiXmlTools::AddElementSimpleElementValue(&element, "fileName", m_fileName);
}

} // namespace online
} // namespace qx
