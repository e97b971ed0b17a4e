#pragma once
// "migration_begin": pushed when an older data layout starts being
// converted. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {

class MigrationBeginEvent : public events::BasicEvent {
  public:
    MigrationBeginEvent() : BasicEvent("migration_begin") {}
};

} // namespace app
} // namespace qx
