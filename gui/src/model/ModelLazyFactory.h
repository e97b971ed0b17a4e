#pragma once
// One shared instance of each model that several controllers and windows
// must see together. A getter makes its model on first use (default
// constructor, no parent) and hands out the same object afterwards. The
// profile manager depends on the edition and may be empty (its factory is
// then asked again at the next call).
//
// The instances are released when the application object goes (a post
// routine), in the reverse order of the members below; an object still held
// elsewhere lives on with its holders.
//
// Threads: the GUI thread only; nothing is locked.

#include <QSharedPointer>

namespace qx {
namespace model {

class AbstractProfileManager;
class BackupMailerRestoreProgressModel;
class EventLoggerModel;
class HostInfoModel;
class LoginProfileModel;
class SyncLogModel;
class SyncMailOptionsModel;
class SyncStartModel;

class ModelLazyFactory {
  public:
    static QSharedPointer<SyncStartModel> getSyncStartModel();
    static QSharedPointer<LoginProfileModel> getLoginProfileModel();
    static QSharedPointer<EventLoggerModel> getLocalEventLoggerModel();
    static QSharedPointer<EventLoggerModel> getOnlineEventLoggerModel();
    static QSharedPointer<SyncLogModel> getSyncLogModel();
    // The item log when it was made already; null otherwise (nothing made).
    static QSharedPointer<SyncLogModel> existingSyncLogModel() { return syncLogModel_; }
    static QSharedPointer<AbstractProfileManager> getProfileManager();
    static QSharedPointer<HostInfoModel> getHostInfoModel();
    static QSharedPointer<SyncMailOptionsModel> getSyncMailOptionsModel();
    static QSharedPointer<BackupMailerRestoreProgressModel> getRestoreMailerProgressModel();

    // Releases every instance, last member first.
    static void release();

    // Tests: the profile manager that getProfileManager() hands out from now
    // on (empty: made for the edition again at the next call).
    static void setProfileManagerForTesting(QSharedPointer<AbstractProfileManager> manager);

  private:
    ModelLazyFactory() = delete;

    // Registers release() with the application object, once.
    static void registerRelease();
    // The member, made first (default constructor) when it is empty.
    template <typename T>
    static QSharedPointer<T> made(QSharedPointer<T>& member);

    static QSharedPointer<SyncStartModel> syncStartModel_;
    static QSharedPointer<LoginProfileModel> loginProfileModel_;
    static QSharedPointer<EventLoggerModel> localEventLoggerModel_;
    static QSharedPointer<EventLoggerModel> onlineEventLoggerModel_;
    static QSharedPointer<SyncLogModel> syncLogModel_;
    static QSharedPointer<AbstractProfileManager> profileManager_;
    static QSharedPointer<HostInfoModel> hostInfoModel_;
    static QSharedPointer<SyncMailOptionsModel> syncMailOptionsModel_;
    static QSharedPointer<BackupMailerRestoreProgressModel> restoreMailerModel_;
};

} // namespace model
} // namespace qx
