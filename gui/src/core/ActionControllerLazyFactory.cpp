#include "core/ActionControllerLazyFactory.h"

#include "branding/BrandingSingleton.h"
#include "core/BackupActionController.h"

namespace qx {
namespace core {

namespace {

QSharedPointer<BackupActionController>& backupController()
{
    static QSharedPointer<BackupActionController> controller;
    return controller;
}

} // namespace

QSharedPointer<BackupActionController> ActionControllerLazyFactory::getActionController(int productLine)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (productLine == 0) {
        if (edition.isNull())
            return QSharedPointer<BackupActionController>();
        productLine = edition->getProductLine();
    }
    if (productLine != branding::IBranding::PRODUCT_LINE_BACKUP)
        return QSharedPointer<BackupActionController>();
    QSharedPointer<BackupActionController>& controller = backupController();
    if (controller.isNull()) {
        if (!edition.isNull() && edition->isBackupDesktop())
            controller.reset(new DesktopBackupActionController);
        else
            controller.reset(new BackupActionController);
    }
    return controller;
}

void ActionControllerLazyFactory::reset()
{
    backupController().reset();
}

} // namespace core
} // namespace qx
