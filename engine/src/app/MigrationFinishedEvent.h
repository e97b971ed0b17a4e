#pragma once
// "migration_finished": handed to the migration's observers, never queued:
// the engine may announce that it has started. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class MigrationFinishedEvent : public events::BasicEvent {
  public:
    MigrationFinishedEvent() : BasicEvent("migration_finished") {}
};

} // namespace app
} // namespace qx
