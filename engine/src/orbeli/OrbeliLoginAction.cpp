/*
 * Sends one login through the shared account client and turns a failure into both an event and an
 * exception. The constructor fixes the login data; execute uses them on the calling thread, and
 * statusOf picks the status the event carries. A success leaves no trace here, so the caller has
 * to act on a normal return.
 */
#include "orbeli/OrbeliLoginAction.h"

#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "online/OnlineBackupException.h"
#include "online/SetCredentialEndEvent.h"
#include "orbeli/OrbeliAccount.h"

#include <stdexcept>

namespace qx {
namespace orbeli {

using online::OnlineBackupException;
using online::SetCredentialEndEvent;

namespace {

SetCredentialEndEvent::Status statusOf(int code)
{
    // Codes without a case of their own end as FAILED, so a new service code still yields an
    // event.
    switch (code) {
    case OnlineBackupException::kInvalidParameter:
        return SetCredentialEndEvent::INVALID_PWD;
    case OnlineBackupException::kAccountDoesNotExist:
        return SetCredentialEndEvent::NO_EXIST;
    case OnlineBackupException::kAccountExpired:
        return SetCredentialEndEvent::ACCOUNT_EXPIRED;
    case OnlineBackupException::kUnreachable:
        return SetCredentialEndEvent::SERVER_UNREACHEABLE;
    case OnlineBackupException::kWaitingForSla:
        return SetCredentialEndEvent::WAITING_FOR_SLA;
    default:
        return SetCredentialEndEvent::FAILED;
    }
}

} // namespace

OrbeliLoginAction::OrbeliLoginAction(const std::string& login, const std::string& password,
                                     const std::string& country, std::shared_ptr<events::EventQueue> eventQueue,
                                     std::shared_ptr<OrbeliAccount> account)
    : login_(login), password_(password), country_(country), eventQueue_(std::move(eventQueue)),
      account_(std::move(account))
{
    // The members are tested because the parameters have been moved from and are null by now.
    if (!eventQueue_ || !account_)
        throw std::invalid_argument("OrbeliLoginAction needs an event queue and an account client");
}

OrbeliLoginAction::~OrbeliLoginAction() = default;

void OrbeliLoginAction::execute()
{
    dbg::Log log("OrbeliLoginAction::execute");
    auto reportFailure = [this](SetCredentialEndEvent::Status status) {
        auto event = std::make_shared<SetCredentialEndEvent>();
        event->setStatus(status);
        eventQueue_->push(event);
    };
    try {
        account_->logIn(login_, password_.str(), country_);
    } catch (const OnlineBackupException& e) {
        log << "refused, code " << e.getErrorCode();
        // The event is pushed before the throw, so it is already queued when the caller sees the
        // exception.
        reportFailure(statusOf(e.getErrorCode()));
        // An exception thrown inside a handler is not caught by the handler below it, so one
        // failure pushes one event.
        throw tools::SerializableException("Online login failed", 0);
    } catch (const std::exception&) {
        log << "failed";
        reportFailure(SetCredentialEndEvent::FAILED);
        // A bare throw passes on the same exception object with its own type, which the caller can
        // still tell apart.
        throw;
    }
}

// Changes nothing: the login data are const and set by the constructor.
void OrbeliLoginAction::setOnlineLoginInfo() {}

} // namespace orbeli
} // namespace qx
