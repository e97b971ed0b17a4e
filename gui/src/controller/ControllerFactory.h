#pragma once
// Makes the edition's application controller: the manager's singleton in
// the backup-manager editions, a new LockvaneController otherwise.
// Threads: the GUI thread only.

#include <QSharedPointer>

namespace qx {
namespace controller {

class AbstractAppController;

class ControllerFactory {
  public:
    static QSharedPointer<AbstractAppController> createAppController();

  private:
    ControllerFactory() = delete;
};

} // namespace controller
} // namespace qx
