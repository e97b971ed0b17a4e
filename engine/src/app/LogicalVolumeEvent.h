#pragma once
// A logical volume came or went: the event type is given by the subclass
// ("logical_volume_added", "logical_volume_removed"); the attribute "path"
// holds the volume's root path in UTF-8.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {

class LogicalVolumeEvent : public events::BasicEvent {
  public:
    LogicalVolumeEvent(const std::string& type, const std::wstring& path);
    ~LogicalVolumeEvent() override;

    void save(TiXmlElement& element) const override;
    const std::wstring& getPath() const { return m_path; }

  private:
    const std::wstring m_path;
};

class LogicalVolumeEventAdded : public LogicalVolumeEvent {
  public:
    static const char* const TYPE; // "logical_volume_added"
    explicit LogicalVolumeEventAdded(const std::wstring& path) : LogicalVolumeEvent(TYPE, path) {}
};

class LogicalVolumeEventRemoved : public LogicalVolumeEvent {
  public:
    static const char* const TYPE; // "logical_volume_removed"
    explicit LogicalVolumeEventRemoved(const std::wstring& path) : LogicalVolumeEvent(TYPE, path) {}
};

} // namespace app
} // namespace qx
