#pragma once
// The login to the online storage service, run directly on its caller's
// thread (the application's exported function, or the online factory
// before it builds what needs a login).
//
// execute sends the login (OrbeliAccount::logIn with the login, password
// and country). On success nothing is pushed: the caller reports it. When
// the service refuses the login or cannot be reached, an
// "online_set_credential_end_event" with the matching status is pushed
// (INVALID_PARAMETER gives INVALID_PWD, ACCOUNT_DOES_NOT_EXIST NO_EXIST,
// ACCOUNT_EXPIRED ACCOUNT_EXPIRED, unreachable SERVER_UNREACHEABLE,
// WAITING_FOR_SLA WAITING_FOR_SLA, any other code FAILED) and
// tools::SerializableException "Online login failed" (code 0) is thrown.
// Any other failure (transport, missing partner key) pushes the event with
// FAILED and goes on unchanged.
//
// The clear password is held until the action goes, and wiped then.
//
// Threads: one thread runs an action at a time; the account client may be
// shared with other actions (it guards its own fields).

#include "encrypt/SecretBytes.h"
#include "online/IOnlineLoginAction.h"

#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace orbeli {

class OrbeliAccount;

class OrbeliLoginAction : public online::IOnlineLoginAction {
  public:
    // Texts in UTF-8. Sends nothing.
    OrbeliLoginAction(const std::string& login, const std::string& password, const std::string& country,
                      std::shared_ptr<events::EventQueue> eventQueue, std::shared_ptr<OrbeliAccount> account);
    ~OrbeliLoginAction() override;

    void execute() override;
    void setOnlineLoginInfo() override;
    std::shared_ptr<OrbeliAccount> getOrbeliAccount() const { return account_; }

  private:
    const std::string login_;
    const encrypt::SecretBytes password_;
    const std::string country_;
    const std::shared_ptr<events::EventQueue> eventQueue_;
    const std::shared_ptr<OrbeliAccount> account_;
};

} // namespace orbeli
} // namespace qx
