// Profile requests and the handlers of the profile events.
#include "core/BackupActionController.h"

namespace qx {
namespace core {

void BackupActionController::createProfile(QSharedPointer<model::ProfileModel> /*profile*/) {}

bool BackupActionController::deleteProfile(QSharedPointer<model::ProfileModel> /*profile*/)
{
    return false;
}

// No card of the owner is kept by this controller: the answer comes at once.
void BackupActionController::loadLostAndFound(QSharedPointer<model::LostAndFoundModel> /*model*/)
{
    emit signal_loadLostAndFoundResult(false);
}

void BackupActionController::saveLostAndFound(QSharedPointer<model::LostAndFoundModel> /*model*/)
{
    emit signal_saveLostAndFoundResult(false);
}

void BackupActionController::listProfiles(QList<QSharedPointer<model::ProfileModel> >& /*list*/) {}

bool BackupActionController::readProfile(const QString& /*name*/, model::ProfileModel& /*model*/,
                                         bool /*replaceRules*/)
{
    return false;
}

void BackupActionController::saveOptions(QSharedPointer<model::ProfileModel> /*profile*/, bool) {}

bool BackupActionController::setCurrentProfile(const QString& /*name*/, const QString& /*password*/)
{
    return false;
}

bool BackupActionController::changeProfilePassword()
{
    return false;
}

bool BackupActionController::isBrotherProfileExisting()
{
    return false;
}

DefaultProfileEntry BackupActionController::getProfileManagerDefaultProfile(bool /*all*/)
{
    return DefaultProfileEntry();
}

void BackupActionController::setProfileManagerDefaultProfile(const QString& /*name*/) {}

bool BackupActionController::logOffCurrentProfile()
{
    return false;
}

void BackupActionController::updateLastBackupDate() {}

void BackupActionController::processDeleteProfileResult(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processLoadProfile(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processLoadProfileError(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processSummary(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::processLogOffEvent(bool /*begin*/) {}

void BackupActionController::processCreateProfileResult(QString /*answer*/) {}

void BackupActionController::loadProfileResultForChangeProfilePassword(bool /*wrongPassword*/) {}

void BackupActionController::scanDeviceEnd(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::saveBeforeStop() {}

} // namespace core
} // namespace qx
