#pragma once
// "engine_started": the engine's application is usable. Its content, made
// when the event is made (so writing it never asks the system anything):
//   <start>
//     <roots><dao type="FILE"><local>LHOSTPFS</local><host>HPFS</host>
//            <device>SPFS</device></dao></roots>
//     <host><property key="systemDiskId">...</property></host>
//     <drive .../>
//   </start>
// "drive" describes the listed drive whose root is the same file-system
// object as the folder above the application path (the data path); it has
// no attribute when no listed drive is.
//
// A plain value once made; any thread.

#include "events/BasicEvent.h"

#include <tinyxml.h>

#include <string>

namespace qx {
namespace app {

// Adds to `drive` the attributes of the listed drive whose root is the
// folder holding the application path (the same file-system object: paths
// here begin with "/", so never by a drive letter); leaves it empty when no
// drive is that folder or the drives cannot be listed (traced).
void addApplicationDrive(TiXmlElement& drive, const std::wstring& applicationPath);

class EngineStartedEvent : public events::BasicEvent {
  public:
    explicit EngineStartedEvent(const std::wstring& applicationPath);
    ~EngineStartedEvent() override;

    void save(TiXmlElement& element) const override;
    const std::wstring& getApplicationPath() const { return m_applicationPath; }

  private:
    std::wstring m_applicationPath;
    TiXmlElement m_start;
};

} // namespace app
} // namespace qx
