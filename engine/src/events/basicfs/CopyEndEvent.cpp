/*
 * Keeps the status as a plain int and turns it into its word only when saved.
 */
#include "events/basicfs/CopyEndEvent.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace events {
namespace basicfs {

CopyEndEvent::CopyEndEvent(int status) : BasicEvent("copy_end"), m_status(status) {}

CopyEndEvent::~CopyEndEvent() = default;

void CopyEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    // The constructor takes any int, so 2 or -1 ends up here as UNKNOWN.
    const char* word = m_status == COMPLETE ? "COMPLETE" : m_status == INTERRUPTED ? "INTERRUPTED" : "UNKNOWN";
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "status", std::string(word));
}

} // namespace basicfs
} // namespace events
} // namespace qx
