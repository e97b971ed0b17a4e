/*
 * Adds the path of the failed file to the error element that OnlineErrorEvent::save builds; that
 * save calls addDetail after writing the code.
 */
#include "online/OnlineBackupFileFailedEvent.h"

#include "tools/TiXmlTools.h"

namespace qx {
namespace online {

using tools::TiXmlTools;

OnlineBackupFileFailedEvent::OnlineBackupFileFailedEvent(const std::wstring& filePath, std::uint32_t errorCode)
    : OnlineErrorEvent("filefailed", errorCode), m_filePath(filePath)
{
}

OnlineBackupFileFailedEvent::~OnlineBackupFileFailedEvent() = default;

void OnlineBackupFileFailedEvent::addDetail(TiXmlElement& error) const
{
    // The path goes into an element of its own, so "filepath" ends up two levels below "error".
    TiXmlElement* failed = TiXmlTools::AddChildElement(&error, "filefailed");
    TiXmlTools::AddElementSimpleElementValue(failed, "filepath", m_filePath);
}

} // namespace online
} // namespace qx
