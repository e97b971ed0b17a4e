/*
 * Sets the installation state from whether the desktop controller finds a profile, and passes that
 * controller's processed requests to the slot inherited from AbstractProfileManager.
 */
#include "model/DesktopBackupInstallationModel.h"

#include "core/DesktopBackupActionController.h"

namespace qx {
namespace model {

DesktopBackupInstallationModel::DesktopBackupInstallationModel()
{
    // The connection is tried here alone: if no controller exists yet, this object gets no
    // processed requests from it later.
    if (const QSharedPointer<core::DesktopBackupActionController> desktop =
            core::DesktopBackupActionController::getInstance())
        connect(desktop.data(), &core::IActionController::signal_requestProcessed, this,
                &AbstractProfileManager::slot_requestProcessed);
}

DesktopBackupInstallationModel::~DesktopBackupInstallationModel() = default;

void DesktopBackupInstallationModel::slot_engineStarted()
{
    const QSharedPointer<core::DesktopBackupActionController> desktop =
        core::DesktopBackupActionController::getInstance();
    // A missing controller gives the same state as a missing profile.
    state_ = !desktop.isNull() && desktop->isBrotherProfileExisting() ? IPM_INSTALLED_WITH_PROFILE
                                                                       : IPM_INSTALLED_NO_PROFILE;
}

} // namespace model
} // namespace qx
