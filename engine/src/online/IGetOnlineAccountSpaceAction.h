#pragma once
// The account's used and total space at an online provider: execute
// reports them as an "online_space" event (queued after every online
// backup), getOnlineAccountSpace answers them directly as (used, total) in
// bytes. Neither throws: a failure gives no event, or (0, 0).

#include "actions/IAction.h"

#include <cstdint>
#include <utility>

namespace qx {
namespace online {

class IGetOnlineAccountSpaceAction : public actions::IAction {
  public:
    ~IGetOnlineAccountSpaceAction() override = default;
    void execute() override = 0;
    virtual std::pair<std::uint64_t, std::uint64_t> getOnlineAccountSpace() = 0;
};

} // namespace online
} // namespace qx
