#pragma once
// "online_backup_error" of the type "filefailed": one file could not be
// backed up. Inside the "error" element of OnlineErrorEvent it adds a child
// "filefailed" holding a child "filepath" with the file's path (UTF-8).
// Part of the vocabulary the GUI reads; the engine does not emit it.
// Immutable; any thread.

#include "online/OnlineErrorEvent.h"

#include <cstdint>
#include <string>

namespace qx {
namespace online {

class OnlineBackupFileFailedEvent : public OnlineErrorEvent {
  public:
    OnlineBackupFileFailedEvent(const std::wstring& filePath, std::uint32_t errorCode);
    ~OnlineBackupFileFailedEvent() override;

  protected:
    void addDetail(TiXmlElement& error) const override;

  private:
    const std::wstring m_filePath;
};

} // namespace online
} // namespace qx
