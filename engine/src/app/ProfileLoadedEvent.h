#pragma once
// "profile_loaded": the profile just made current, as one child element
// "profile" ("profileinfo" then "options", no "version" attribute). The
// element is written when the event is made, so the event reads nothing of
// the profile afterwards and may be saved on any thread.

#include "events/BasicEvent.h"

#include <tinyxml.h>

namespace qx {
namespace app {

class Profile;

class ProfileLoadedEvent : public events::BasicEvent {
  public:
    explicit ProfileLoadedEvent(const Profile& profile);
    ~ProfileLoadedEvent() override;

    void save(TiXmlElement& element) const override;

  private:
    TiXmlElement m_profile;
};

} // namespace app
} // namespace qx
