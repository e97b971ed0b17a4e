#include "controller/ControllerFactory.h"

#include "branding/BrandingSingleton.h"
#include "controller/AbstractMailerController.h"
#include "controller/LockvaneController.h"

namespace qx {
namespace controller {

QSharedPointer<AbstractAppController> ControllerFactory::createAppController()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->isBackupManager())
        return LockvaneManagerController::getInstance();
    return QSharedPointer<AbstractAppController>(new LockvaneController);
}

QSharedPointer<AbstractMailerController> ControllerFactory::createMailerController()
{
    return QSharedPointer<AbstractMailerController>();
}

} // namespace controller
} // namespace qx
