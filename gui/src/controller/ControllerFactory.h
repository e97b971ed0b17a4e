#pragma once
// Makes the edition's application controller: the manager's singleton in
// the backup-manager editions, a new LockvaneController otherwise; and its
// mail controller, which no edition has (the empty pointer).
// Threads: the GUI thread only.

#include <QSharedPointer>

namespace qx {
namespace controller {

class AbstractAppController;
class AbstractMailerController;

class ControllerFactory {
  public:
    static QSharedPointer<AbstractAppController> createAppController();
    static QSharedPointer<AbstractMailerController> createMailerController();

  private:
    ControllerFactory() = delete;
};

} // namespace controller
} // namespace qx
