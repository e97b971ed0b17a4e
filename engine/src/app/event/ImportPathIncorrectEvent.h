#pragma once
// "import_path_incorrect": the folder chosen for an import holds no
// installation folder with profiles. No content.

#include "events/BasicEvent.h"

namespace qx {
namespace app {
namespace event {

class ImportPathIncorrectEvent : public events::BasicEvent {
  public:
    ImportPathIncorrectEvent() : BasicEvent("import_path_incorrect") {}
};

} // namespace event
} // namespace app
} // namespace qx
