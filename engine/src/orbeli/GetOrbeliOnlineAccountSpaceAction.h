#pragma once
// The account's used and total space at the storage service. The action
// makes its own storage client when it is made, from the account client's
// storage id at that moment (an action made before a login has none, so
// its requests fail and it reports nothing), the storage partner key and
// the installation's addresses.
//
// execute pushes "online_space" with both numbers (queued after every
// online backup); getOnlineAccountSpace answers them directly. Neither
// throws: any failure (the client could not be made, the request failed)
// gives no event, or (0, 0). stop does nothing.
//
// Threads: one thread uses an action at a time.

#include "online/IGetOnlineAccountSpaceAction.h"

#include <memory>

namespace qx {
namespace events {
class EventQueue;
}

namespace orbeli {

class BrivekRawDriver;
class OrbeliAccount;

class GetOrbeliOnlineAccountSpaceAction : public online::IGetOnlineAccountSpaceAction {
  public:
    GetOrbeliOnlineAccountSpaceAction(std::shared_ptr<OrbeliAccount> account,
                                      std::shared_ptr<events::EventQueue> eventQueue);
    ~GetOrbeliOnlineAccountSpaceAction() override;

    void execute() override;
    std::pair<std::uint64_t, std::uint64_t> getOnlineAccountSpace() override;
    virtual void stop();

  private:
    const std::shared_ptr<events::EventQueue> eventQueue_;
    std::shared_ptr<BrivekRawDriver> storage_; // empty when it could not be made
    const std::shared_ptr<OrbeliAccount> account_;
};

} // namespace orbeli
} // namespace qx
