#pragma once
// "online_set_credential_end_event": how a login to the online service
// ended, as a status word the GUI reads, and on success the profile that
// now holds the account.
//
// save writes, after the attribute "type", a child "status" with the
// status word, then, when a profile is attached, a child "profile" into
// which the profile saves itself (its online account in its element
// "online"). A new event says FAILED until its status is set.
//
// Not changed once pushed; any thread may then save it.

#include "events/BasicEvent.h"

#include <memory>
#include <string>

namespace qx {
namespace app {
class Profile;
}

namespace online {

class SetCredentialEndEvent : public events::BasicEvent {
  public:
    enum Status : int {
        FAILED = 0,
        SUCCESS = 1,
        ACCOUNT_EXPIRED = 2,
        ACCOUNT_FULL = 3,
        INVALID_PWD = 4,
        NO_EXIST = 5,
        USED = 6,
        SERVER_UNREACHEABLE = 7,
        WAITING_FOR_SLA = 8
    };

    SetCredentialEndEvent();
    ~SetCredentialEndEvent() override;

    void setStatus(Status status) { m_status = status; }
    Status getStatus() const { return m_status; }
    void setProfile(std::shared_ptr<app::Profile> profile) { m_profile = std::move(profile); }
    std::shared_ptr<app::Profile> getProfile() const { return m_profile; }

    void save(TiXmlElement& element) const override;

    // The word of a status; "UNKNOWN" for any other value.
    static std::string statusWord(Status status);

  private:
    Status m_status = FAILED;
    std::shared_ptr<app::Profile> m_profile;
};

} // namespace online
} // namespace qx
