#include "core/DesktopBackupActionController.h"

#include "core/ActionControllerLazyFactory.h"
#include "core/EngineText.h"

#include <qxBackup.h>

namespace qx {
namespace core {

QSharedPointer<DesktopBackupActionController> DesktopBackupActionController::getInstance()
{
    return ActionControllerLazyFactory::getActionController(branding::IBranding::PRODUCT_LINE_BACKUP)
        .objectCast<DesktopBackupActionController>();
}

void DesktopBackupActionController::setupEngine(const QString& /*provider*/)
{
    qxBackupDesktop_Setup();
    pollerTimer.start(kPollerIntervalMs);
}

void DesktopBackupActionController::listProfiles(QList<QSharedPointer<model::ProfileModel> >& /*list*/) {}

void DesktopBackupActionController::setProfileManagerDefaultProfile(const QString& /*name*/) {}

void DesktopBackupActionController::scanDeviceEnd(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

bool DesktopBackupActionController::scanDevices(const QString& path)
{
    const QString answer = fromEngine(qxBackupDesktop_ScanDevices(toEngine(path).c_str()));
    return !RequestResult::fromXml(answer).isError();
}

bool DesktopBackupActionController::moveCurrentProfile(QDir /*destination*/)
{
    return false;
}

} // namespace core
} // namespace qx
