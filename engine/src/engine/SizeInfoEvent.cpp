/*
 * Carries the two totals of a size estimate and writes them as decimal text under the event's
 * element.
 */
#include "engine/SizeInfoEvent.h"

#include "tools/TiXmlTools.h"

#include <string>
#include <tinyxml.h>

namespace qx {
namespace engine {

SizeInfoEvent::SizeInfoEvent(std::uint64_t size, std::uint64_t count)
    : BasicEvent("size_estimate"), m_size(size), m_count(count)
{
}

SizeInfoEvent::~SizeInfoEvent() = default;

void SizeInfoEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    // With 1536 bytes in 2 files this adds "1536" and then "2".
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "size", std::to_string(m_size));
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "count", std::to_string(m_count));
}

} // namespace engine
} // namespace qx
