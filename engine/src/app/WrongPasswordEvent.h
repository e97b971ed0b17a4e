#pragma once
// "wrong_password": the password given does not open the profile (or the
// profile is enciphered and none was given). No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class WrongPasswordEvent : public events::BasicEvent {
  public:
    WrongPasswordEvent() : BasicEvent("wrong_password") {}
};

} // namespace app
} // namespace qx
