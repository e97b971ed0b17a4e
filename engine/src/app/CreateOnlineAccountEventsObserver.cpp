/*
 * Waits on an event queue for the end of an account creation and then logs that account in. An
 * atomic flag lets a single notification through; that call moves the password out of the shared
 * member, leaves the queue and runs the login callback on its local copy.
 */
#include "app/CreateOnlineAccountEventsObserver.h"

#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "events/IEvent.h"
#include "online/CreateOnlineAccountEndEvent.h"

#include <openssl/crypto.h>

namespace qx {
namespace app {

namespace {

// The account service's code for an account that exists already.
const int kAccountAlreadyExists = 4;

void wipe(std::wstring& secret)
{
    // The characters are overwritten before clear, which would only reset the length. The size is
    // in bytes: 8 characters of a 4-byte wchar_t make 32.
    if (!secret.empty())
        OPENSSL_cleanse(&secret[0], secret.size() * sizeof(wchar_t));
    secret.clear();
}

} // namespace

CreateOnlineAccountEventsObserver::CreateOnlineAccountEventsObserver(LoginCallback login, const std::wstring& account,
                                                                     const std::wstring& password,
                                                                     const std::wstring& country,
                                                                     std::weak_ptr<events::EventQueue> queue)
    : loginCallback_(std::move(login)), login_(account), password_(password), country_(country),
      queue_(std::move(queue))
{
}

CreateOnlineAccountEventsObserver::~CreateOnlineAccountEventsObserver()
{
    std::lock_guard<std::mutex> lock(mutex_);
    wipe(password_);
}

void CreateOnlineAccountEventsObserver::notify(std::shared_ptr<events::EventQueueMsg> message)
{
    if (!message || !message->getEvent() || message->getEvent()->getType() != "create_online_account_end_event")
        return;
    // exchange returns the old value, so of two simultaneous notifications only one sees false and
    // goes on.
    if (done_.exchange(true))
        return;
    std::wstring password;
    {
        // The lock covers just the swap, so the callback later runs without the mutex held.
        std::lock_guard<std::mutex> lock(mutex_);
        password.swap(password_);
    }
    // A queue already destroyed yields null and needs no removal. shared_from_this requires that a
    // shared_ptr owns this observer.
    if (const std::shared_ptr<events::EventQueue> queue = queue_.lock())
        queue->removeObserver(shared_from_this());
    const auto end = std::dynamic_pointer_cast<online::CreateOnlineAccountEndEvent>(message->getEvent());
    try {
        if (end && (end->getStatus() == online::CreateOnlineAccountEndEvent::SUCCESS ||
                    end->getErrorCode() == kAccountAlreadyExists))
            loginCallback_(login_, password, country_);
    } catch (const std::exception& e) {
        dbg::Log log("CreateOnlineAccountEventsObserver::notify");
        log << "the new account is not logged in: " << e.what();
    } catch (...) {
        dbg::Log log("CreateOnlineAccountEventsObserver::notify");
        log << "the new account is not logged in";
    }
    // Reached after a failed login too, since the handlers above swallow the exception.
    wipe(password);
}

} // namespace app
} // namespace qx
