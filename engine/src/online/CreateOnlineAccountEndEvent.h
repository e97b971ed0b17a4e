#pragma once
// "create_online_account_end_event": how an account creation ended.
//
// save writes, after the attribute "type":
// - a child "status" with the status word ("FAILED" 0, "SUCCESS" 1,
//   "UNKNOWN" for any other value);
// - when the status is not FAILED and an account is attached, the account's
//   own element "online" (enciphered password only);
// - when the status is FAILED, a child "errorCode" with the code in decimal
//   (the account service's 1 to 9, or -1 for any other failure), then a
//   child "errorMessage" with the message.
// A new event says FAILED, code 0, empty message, no account.
//
// Built on one thread and not changed once pushed; any thread may then save
// it.

#include "events/BasicEvent.h"

#include <memory>
#include <string>

namespace qx {
namespace online {

class OnlineAccount;

class CreateOnlineAccountEndEvent : public events::BasicEvent {
  public:
    enum Status : int { FAILED = 0, SUCCESS = 1 };

    CreateOnlineAccountEndEvent();
    ~CreateOnlineAccountEndEvent() override;

    void setStatus(Status status) { m_status = status; }
    void setAccount(std::shared_ptr<OnlineAccount> account) { m_account = std::move(account); }
    void setErrorCode(int code) { m_errorCode = code; }
    void setErrorMessage(const std::string& message) { m_errorMessage = message; }

    Status getStatus() const { return m_status; }
    std::shared_ptr<OnlineAccount> getAccount() const { return m_account; }
    int getErrorCode() const { return m_errorCode; }
    const std::string& getErrorMessage() const { return m_errorMessage; }

    void save(TiXmlElement& element) const override;

  private:
    Status m_status = FAILED;
    std::shared_ptr<OnlineAccount> m_account;
    int m_errorCode = 0;
    std::string m_errorMessage;
};

} // namespace online
} // namespace qx
