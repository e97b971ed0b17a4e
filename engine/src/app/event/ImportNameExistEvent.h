#pragma once
// "import_profile_name_exists": a profile found by a scan was not taken in
// because the catalogue has a profile of that name already. Child element
// `profileName`: the name (UTF-8).

#include "events/BasicEvent.h"

#include <string>

namespace qx {
namespace app {
namespace event {

class ImportNameExistEvent : public events::BasicEvent {
  public:
    explicit ImportNameExistEvent(const std::wstring& profileName);
    ~ImportNameExistEvent() override;

    const std::wstring& getProfileName() const { return m_profileName; }
    void save(TiXmlElement& element) const override;

  private:
    std::wstring m_profileName;
};

} // namespace event
} // namespace app
} // namespace qx
