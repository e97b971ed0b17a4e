#pragma once
// "deleteprofile_error": a profile deletion failed; the attribute "message"
// holds the error's text (UTF-8). The name is kept, not written.

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {

class DeleteProfileErrorEvent : public events::BasicEvent {
  public:
    DeleteProfileErrorEvent(const std::wstring& profileName, const std::wstring& errorMessage);
    ~DeleteProfileErrorEvent() override;
    // "type", then "message" in UTF-8.
    void save(TiXmlElement& element) const override;
    virtual const std::wstring& getProfileName() const { return m_profileName; }
    virtual const std::wstring& getErrorMessage() const { return m_errorMessage; }

  private:
    std::wstring m_profileName;
    std::wstring m_errorMessage;
};

} // namespace app
} // namespace qx
