#pragma once
// Logs in the account that a profile was created with, once its creation
// has ended. One-shot: the first "create_online_account_end_event" that
// passes the queue after registration is the creation's own; when it says
// the account exists (status SUCCESS, or the service's code 4: the account
// was there already) the login callback runs with the credentials held.
// Either way the observer then leaves the queue and wipes the password, so
// a later creation logs nothing in.
//
// Threads: notify runs on the thread that pushed the event (the online
// queue's worker), after the queue's lock was released; the callback runs
// there too. Nothing escapes notify.

#include "events/EventQueueMsg.h"
#include "events/IObserver.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

class CreateOnlineAccountEventsObserver
    : public events::IObserver<events::EventQueueMsg>,
      public std::enable_shared_from_this<CreateOnlineAccountEventsObserver> {
  public:
    typedef std::function<void(const std::wstring& login, const std::wstring& password, const std::wstring& country)>
        LoginCallback;

    // `queue` is the queue it is registered on, which it leaves.
    CreateOnlineAccountEventsObserver(LoginCallback login, const std::wstring& account, const std::wstring& password,
                                      const std::wstring& country, std::weak_ptr<events::EventQueue> queue);
    ~CreateOnlineAccountEventsObserver() override;

    void notify(std::shared_ptr<events::EventQueueMsg> message) override;

    // Whether it has acted (its password is then wiped).
    bool isDone() const { return done_; }

  private:
    const LoginCallback loginCallback_;
    const std::wstring login_;
    std::mutex mutex_; // password_
    std::wstring password_;
    const std::wstring country_;
    const std::weak_ptr<events::EventQueue> queue_;
    std::atomic<bool> done_{false};
};

} // namespace app
} // namespace qx
