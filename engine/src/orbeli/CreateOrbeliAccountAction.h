#pragma once
// Creates the user's account at the online storage service from the
// GUI's account form, and reports it in two events.
//
// execute pushes "create_online_account_begin_event", then sends
// "createAccount" (OrbeliAccount::createAccount), attaches a new
// OnlineAccount (widened login and password, provider 2, not a vault) and
// stores the identity of the storage device and of the application as the
// account's user parameters ("productId:", "productPID:", "productVID:";
// an empty value is left out). It ends with one
// "create_online_account_end_event": SUCCESS with the account, or, after a
// pause of 500 ms, FAILED with the service's code 1 to 9 and its text, or
// -1 and the text of any other failure. A failure of the user parameters
// after a successful creation reports FAILED (the account exists at the
// service). Nothing escapes execute but an interruption of the worker.
//
// The clear password is held until the action goes, and wiped then. One
// action serves one creation.

#include "actions/IAction.h"
#include "encrypt/SecretBytes.h"

#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace orbeli {

class OrbeliAccount;

class CreateOrbeliAccountAction : public actions::IAction {
  public:
    // Texts in UTF-8. Sends nothing.
    CreateOrbeliAccountAction(const std::string& login, const std::string& password, const std::string& language,
                              const std::string& itemCode, const std::string& vendorId,
                              const std::string& devicePid, const std::string& productId, bool serviceOptin,
                              bool partnerOptin, std::shared_ptr<events::EventQueue> eventQueue,
                              std::shared_ptr<OrbeliAccount> account, const std::string& country);
    ~CreateOrbeliAccountAction() override;

    void execute() override;

  private:
    const std::string login_;
    const encrypt::SecretBytes password_;
    const std::string language_;
    const std::string vendorId_;
    const std::string devicePid_;
    const std::string productId_;
    const bool serviceOptin_;
    const bool partnerOptin_;
    const std::string itemCode_;
    const std::string country_;
    const std::shared_ptr<events::EventQueue> eventQueue_;
    const std::shared_ptr<OrbeliAccount> account_;
};

} // namespace orbeli
} // namespace qx
