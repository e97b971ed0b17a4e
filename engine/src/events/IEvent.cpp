// unity-build: off (a source of its own, so that the batches of the others stay as they were)
#include "events/IEvent.h"

#include "events/EventWriter.h"

#include <tinyxml.h>

namespace qx {
namespace events {

void IEvent::write(EventWriter& writer) const
{
    TiXmlElement element("event");
    save(element);
    writer.contentOf(element);
}

} // namespace events
} // namespace qx
