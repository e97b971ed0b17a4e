/*
 * Writes a run's end as one status word after the base event's content.
 */
#include "engine/SyncEndEvent.h"

#include "tools/TiXmlTools.h"

#include <tinyxml.h>

namespace qx {
namespace engine {

SyncEndEvent::SyncEndEvent(Status status) : BasicEvent("sync_end"), m_status(status) {}

SyncEndEvent::~SyncEndEvent() = default;

void SyncEndEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    // The enum's fixed int type lets it hold other values, so a 2 fails both tests and gives
    // "UNKNOWN".
    const char* word = m_status == COMPLETE ? "COMPLETE" : m_status == INTERRUPTED ? "INTERRUPTED" : "UNKNOWN";
    qx::tools::TiXmlTools::AddElementSimpleElementValue(&element, "status", std::string(word));
}

} // namespace engine
} // namespace qx
