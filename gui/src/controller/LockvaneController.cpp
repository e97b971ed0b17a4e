#include "controller/LockvaneController.h"

#include <QSharedPointer>

namespace qx {
namespace controller {

QSharedPointer<LockvaneManagerController> LockvaneManagerController::getInstance()
{
    static const QSharedPointer<LockvaneManagerController> instance(new LockvaneManagerController);
    return instance;
}

} // namespace controller
} // namespace qx
