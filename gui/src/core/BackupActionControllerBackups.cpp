// Backup and restore requests and the handlers of their events.
#include "core/BackupActionController.h"

namespace qx {
namespace core {

void BackupActionController::startSync(QSharedPointer<model::SyncStartModel> /*model*/) {}

void BackupActionController::startLiveSync(QSharedPointer<model::SyncStartModel> /*model*/) {}

void BackupActionController::stopSync() {}

bool BackupActionController::addItemToRestoreOnFile(QString /*id*/, QSharedPointer<model::RestoreModel> /*restore*/)
{
    return true;
}

// Items are never taken back out of a restore selection here.
bool BackupActionController::removeItemToRestoreOnFile(QString /*id*/,
                                                       QSharedPointer<model::RestoreModel> /*restore*/)
{
    return false;
}

void BackupActionController::clearItemToRestoreOnFile(QSharedPointer<model::RestoreModel> /*restore*/) {}

bool BackupActionController::startRestoreOnFile(QSharedPointer<model::SyncStartModel> /*model*/,
                                                QSharedPointer<model::RestoreModel> /*restore*/)
{
    return false;
}

void BackupActionController::stopRestore() {}

bool BackupActionController::startRestore(const QString& /*fullId*/, const QString& /*destination*/)
{
    return false;
}

bool BackupActionController::restoreFromIdList(QSharedPointer<model::SyncStartModel> /*model*/,
                                               QSharedPointer<model::RestoreModel> /*restore*/,
                                               const QString& /*daoId*/, bool /*wait*/)
{
    return false;
}

bool BackupActionController::copyFile(const QString& /*source*/, const QString& /*destination*/)
{
    return false;
}

bool BackupActionController::restoreMailer(QString /*path*/)
{
    return false;
}

void BackupActionController::processBackupEvents(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processRestoreEvent(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

} // namespace core
} // namespace qx
