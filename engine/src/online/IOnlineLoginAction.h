#pragma once
// A login to an online storage provider, run directly by its caller (not
// queued): execute sends the login and throws when it fails, after
// reporting why (see the provider's action). setOnlineLoginInfo is kept for
// the interface's slot order and does nothing.

#include "actions/IAction.h"

namespace qx {
namespace online {

class IOnlineLoginAction : public actions::IAction {
  public:
    ~IOnlineLoginAction() override = default;
    void execute() override = 0;
    virtual void setOnlineLoginInfo() = 0;
};

} // namespace online
} // namespace qx
