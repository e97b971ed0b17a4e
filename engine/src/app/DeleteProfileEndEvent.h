#pragma once
// "deleteprofile_end": a profile was deleted. The name is kept for the engine's
// observers and is not written: a GUI program that needs it remembers what it
// asked.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {

class DeleteProfileEndEvent : public events::BasicEvent {
  public:
    explicit DeleteProfileEndEvent(const std::wstring& profileName)
        : BasicEvent("deleteprofile_end"), m_profileName(profileName)
    {
    }
    virtual const std::wstring& getProfileName() const { return m_profileName; }

  private:
    std::wstring m_profileName;
};

} // namespace app
} // namespace qx
