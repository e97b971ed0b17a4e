/*
 * Keeps its own copy of the element given; save inserts a further copy, so the event can be saved
 * more than once.
 */
#include "app/event/ScanDriveEvent.h"

namespace qx {
namespace app {
namespace event {

ScanDriveEvent::ScanDriveEvent(const TiXmlElement& profiles) : BasicEvent("scan_device_end"), m_profiles(profiles) {}

ScanDriveEvent::~ScanDriveEvent() = default;

void ScanDriveEvent::save(TiXmlElement& element) const
{
    BasicEvent::save(element);
    element.InsertEndChild(m_profiles);
}

} // namespace event
} // namespace app
} // namespace qx
