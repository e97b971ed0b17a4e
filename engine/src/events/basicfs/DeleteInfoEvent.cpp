/*
 * Fixes the count at construction and, on save, appends it in a "count" child after the base's
 * content, as decimal text: 35 gives "35".
 */
#include "events/basicfs/DeleteInfoEvent.h"

#include "tools/TiXmlTools.h"

#include <string>
#include <tinyxml.h>

namespace qx {
namespace events {
namespace basicfs {

DeleteInfoEvent::DeleteInfoEvent(unsigned long count) : BasicEvent("delete_info"), m_count(count) {}

DeleteInfoEvent::~DeleteInfoEvent() = default;

void DeleteInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "count", std::to_string(m_count));
}

} // namespace basicfs
} // namespace events
} // namespace qx
