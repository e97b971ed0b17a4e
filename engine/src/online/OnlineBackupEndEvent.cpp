/*
 * Turns the end of an online backup into XML: the base class writes its part first, then the
 * status follows as a number, INTERRUPTED becoming "1".
 */
#include "online/OnlineBackupEndEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

OnlineBackupEndEvent::OnlineBackupEndEvent(BackupEndStatus status, const std::string& type)
    : BasicEvent(type), m_status(status)
{
}

OnlineBackupEndEvent::~OnlineBackupEndEvent() = default;

void OnlineBackupEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    tools::TiXmlTools::AddElementSimpleElementValue(&element, "status", std::to_string(static_cast<int>(m_status)));
}

} // namespace online
} // namespace qx
