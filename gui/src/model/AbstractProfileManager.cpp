/*
 * The two searches use only the list they are given, while the two other methods work on one
 * manager and end in dataChanged() for the windows that follow it.
 */
#include "model/AbstractProfileManager.h"

#include "model/ProfileModel.h"
#include "tools/PlatformInfo.h"

namespace qx {
namespace model {

AbstractProfileManager::~AbstractProfileManager() = default;

void AbstractProfileManager::setDefaultProfile(bool isDefault)
{
    defaultProfile_ = isDefault;
    emit dataChanged();
}

void AbstractProfileManager::slot_requestProcessed(core::lastRequestType_t kind, core::RequestResult result)
{
    if (kind == core::REQ_PROFILE_LOADED && !result.isError())
        emit dataChanged();
}

QSharedPointer<ProfileModel> AbstractProfileManager::getDefaultProfileModel(
    const QList<QSharedPointer<ProfileModel> >& profiles)
{
    for (const QSharedPointer<ProfileModel>& profile : profiles) {
        // The null test comes first because the later tests dereference the pointer. A default
        // profile made on another kind of computer does not end the search, so a later match is
        // still found.
        if (!profile.isNull() && profile->isDefaultProfile() && profile->getOsInfoPlatform() == tools::getOsType())
            return profile;
    }
    return QSharedPointer<ProfileModel>();
}

bool AbstractProfileManager::hasAvailableProfile(const QList<QSharedPointer<ProfileModel> >& profiles)
{
    for (const QSharedPointer<ProfileModel>& profile : profiles) {
        if (!profile.isNull() && profile->isAvailable())
            return true;
    }
    return false;
}

} // namespace model
} // namespace qx
