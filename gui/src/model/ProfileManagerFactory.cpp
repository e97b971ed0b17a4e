/*
 * Chooses the model class by the current branding, asked afresh at each call, and gives the caller
 * a new object or an empty pointer.
 */
#include "model/ProfileManagerFactory.h"

#include "branding/BrandingSingleton.h"
#include "model/BackupManagerInstallationModel.h"
#include "model/DesktopBackupInstallationModel.h"

namespace qx {
namespace model {

QSharedPointer<AbstractProfileManager> ProfileManagerFactory::getProfileManager()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // The null test comes first, so the product line is asked only of an existing edition. Callers
    // must be ready for the empty result.
    if (edition.isNull() || edition->getProductLine() != branding::IBranding::PRODUCT_LINE_BACKUP)
        return QSharedPointer<AbstractProfileManager>();
    if (edition->isBackupDesktop())
        return QSharedPointer<AbstractProfileManager>(new DesktopBackupInstallationModel);
    return QSharedPointer<AbstractProfileManager>(new BackupManagerInstallationModel);
}

} // namespace model
} // namespace qx
