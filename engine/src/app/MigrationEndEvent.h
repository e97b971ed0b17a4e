#pragma once
// "migration_end": pushed when the conversion of an older data layout has
// ended, also after a failure. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class MigrationEndEvent : public events::BasicEvent {
  public:
    MigrationEndEvent() : BasicEvent("migration_end") {}
};

} // namespace app
} // namespace qx
