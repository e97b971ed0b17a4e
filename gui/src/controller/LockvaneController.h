#pragma once
// The application controller of the vault and backup editions. It grows the
// run's flows; so far it is the base's start-up (sheet and splash).

#include "controller/AbstractAppController.h"

namespace qx {
namespace controller {

class LockvaneController : public AbstractAppController {
    Q_OBJECT

  public:
    LockvaneController() = default;
};

// The controller of the backup-manager editions, one per process: no splash.
class LockvaneManagerController : public AbstractAppController {
    Q_OBJECT

  public:
    static QSharedPointer<LockvaneManagerController> getInstance();

  private:
    LockvaneManagerController() = default;
};

} // namespace controller
} // namespace qx
