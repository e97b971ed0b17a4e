#pragma once
// "online_backup_begin": the item actions of an online backup start. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace online {

class OnlineBackupBeginEvent : public events::BasicEvent {
  public:
    OnlineBackupBeginEvent() : BasicEvent("online_backup_begin") {}
};

} // namespace online
} // namespace qx
