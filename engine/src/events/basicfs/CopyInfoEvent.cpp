/*
 * Fixes the count at construction and, on save, appends it as decimal text in a "count" child
 * after the base's content: 1200 gives "1200".
 */
#include "events/basicfs/CopyInfoEvent.h"

#include "tools/TiXmlTools.h"

#include <string>
#include <tinyxml.h>

namespace qx {
namespace events {
namespace basicfs {

CopyInfoEvent::CopyInfoEvent(unsigned long count) : BasicEvent("copy_info"), m_count(count) {}

CopyInfoEvent::~CopyInfoEvent() = default;

void CopyInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "count", std::to_string(m_count));
}

} // namespace basicfs
} // namespace events
} // namespace qx
