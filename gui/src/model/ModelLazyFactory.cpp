/*
 * Keeps one shared instance of each model in a static pointer, built on first request and handed
 * to every later caller. Whichever call fills a pointer first also registers release(), which Qt
 * runs when the application object is destroyed. Callers receive shared pointers, so a model still
 * held elsewhere outlives release().
 */
#include "model/ModelLazyFactory.h"

#include "model/AbstractProfileManager.h"
#include "model/BackupMailerRestoreProgressModel.h"
#include "model/EventLoggerModel.h"
#include "model/HostInfoModel.h"
#include "model/LoginProfileModel.h"
#include "model/ProfileManagerFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncMailOptionsModel.h"
#include "model/SyncStartModel.h"

#include <QCoreApplication>

namespace qx {
namespace model {

QSharedPointer<SyncStartModel> ModelLazyFactory::syncStartModel_;
QSharedPointer<LoginProfileModel> ModelLazyFactory::loginProfileModel_;
QSharedPointer<EventLoggerModel> ModelLazyFactory::localEventLoggerModel_;
QSharedPointer<EventLoggerModel> ModelLazyFactory::onlineEventLoggerModel_;
QSharedPointer<SyncLogModel> ModelLazyFactory::syncLogModel_;
QSharedPointer<AbstractProfileManager> ModelLazyFactory::profileManager_;
QSharedPointer<HostInfoModel> ModelLazyFactory::hostInfoModel_;
QSharedPointer<SyncMailOptionsModel> ModelLazyFactory::syncMailOptionsModel_;
QSharedPointer<BackupMailerRestoreProgressModel> ModelLazyFactory::restoreMailerModel_;

void ModelLazyFactory::registerRelease()
{
    // Models hold Qt objects: they go with the application object.
    static const bool added = [] {
        qAddPostRoutine(&ModelLazyFactory::release);
        return true;
    }();
    Q_UNUSED(added);
}

// Takes the static member by reference, so the new object is stored in the factory itself and the
// next call finds it. T needs a default constructor.
template <typename T>
QSharedPointer<T> ModelLazyFactory::made(QSharedPointer<T>& member)
{
    if (member.isNull()) {
        registerRelease();
        member = QSharedPointer<T>(new T);
    }
    return member;
}

void ModelLazyFactory::release()
{
    // Clearing drops only the factory's own reference, in the reverse of the order in which the
    // members are defined above.
    restoreMailerModel_.clear();
    syncMailOptionsModel_.clear();
    hostInfoModel_.clear();
    profileManager_.clear();
    syncLogModel_.clear();
    onlineEventLoggerModel_.clear();
    localEventLoggerModel_.clear();
    loginProfileModel_.clear();
    syncStartModel_.clear();
}

QSharedPointer<SyncStartModel> ModelLazyFactory::getSyncStartModel()
{
    return made(syncStartModel_);
}

QSharedPointer<LoginProfileModel> ModelLazyFactory::getLoginProfileModel()
{
    return made(loginProfileModel_);
}

QSharedPointer<EventLoggerModel> ModelLazyFactory::getLocalEventLoggerModel()
{
    // The local and online loggers share a type but have separate members, so they are two
    // distinct instances.
    return made(localEventLoggerModel_);
}

QSharedPointer<EventLoggerModel> ModelLazyFactory::getOnlineEventLoggerModel()
{
    return made(onlineEventLoggerModel_);
}

QSharedPointer<SyncLogModel> ModelLazyFactory::getSyncLogModel()
{
    return made(syncLogModel_);
}

QSharedPointer<AbstractProfileManager> ModelLazyFactory::getProfileManager()
{
    // made() can't serve here: the manager's type is abstract, and ProfileManagerFactory supplies
    // the concrete object.
    if (profileManager_.isNull()) {
        registerRelease();
        profileManager_ = ProfileManagerFactory::getProfileManager();
    }
    return profileManager_;
}

void ModelLazyFactory::setProfileManagerForTesting(QSharedPointer<AbstractProfileManager> manager)
{
    // Registered here too, because getProfileManager() skips that step once it finds a manager in
    // place. A null manager makes the next getProfileManager() ask the factory again; callers
    // holding the earlier one keep it.
    registerRelease();
    profileManager_ = manager;
}

QSharedPointer<HostInfoModel> ModelLazyFactory::getHostInfoModel()
{
    return made(hostInfoModel_);
}

QSharedPointer<SyncMailOptionsModel> ModelLazyFactory::getSyncMailOptionsModel()
{
    // Follows the same steps as made(): registration first, then one instance kept for later
    // callers.
    if (syncMailOptionsModel_.isNull()) {
        registerRelease();
        syncMailOptionsModel_ = QSharedPointer<SyncMailOptionsModel>(new SyncMailOptionsModel);
    }
    return syncMailOptionsModel_;
}

QSharedPointer<BackupMailerRestoreProgressModel> ModelLazyFactory::getRestoreMailerProgressModel()
{
    return made(restoreMailerModel_);
}

} // namespace model
} // namespace qx
