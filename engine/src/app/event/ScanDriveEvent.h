#pragma once
// "scan_device_end": the end of a scan for backup installations. It carries
// a copy of the `profiles` element it was made with (one `name` element per
// profile of the desktop store, see ScanDriveAction), appended as a child.

#include "events/BasicEvent.h"

#include <tinyxml.h>

namespace qx {
namespace app {
namespace event {

class ScanDriveEvent : public events::BasicEvent {
  public:
    explicit ScanDriveEvent(const TiXmlElement& profiles);
    ~ScanDriveEvent() override;

    const TiXmlElement& getProfiles() const { return m_profiles; }
    void save(TiXmlElement& element) const override;

  private:
    TiXmlElement m_profiles;
};

} // namespace event
} // namespace app
} // namespace qx
