/*
 * Chooses the concrete backup controller from the product line and the running edition, building a
 * new object on each successful call.
 */
#include "core/ActionControllerFactory.h"

#include "branding/BrandingSingleton.h"
#include "core/DesktopBackupActionController.h"

namespace qx {
namespace core {

QSharedPointer<IActionController> ActionControllerFactory::getActionController(branding::IBranding::ProductLine line)
{
    if (line != branding::IBranding::PRODUCT_LINE_BACKUP)
        return QSharedPointer<IActionController>();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without an edition the plain backup controller is made, as for editions that are not desktop
    // ones.
    if (!edition.isNull() && edition->isBackupDesktop())
        return QSharedPointer<IActionController>(new DesktopBackupActionController);
    return QSharedPointer<IActionController>(new BackupActionController);
}

} // namespace core
} // namespace qx
