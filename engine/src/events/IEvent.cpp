// unity-build: off (a new source in a batch shifts the later batches, whose helpers may then clash)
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
