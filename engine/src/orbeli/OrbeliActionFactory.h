#pragma once
// The online action factory of the storage service of this system: the one
// place where the online pieces are put together. It holds the engine's one
// account client (made here, shared by every action built here), remembers
// the last login action, and wires the computer's DAO ("OHRFS"), the online
// DAO ("OSRFS", snapshot role) and an empty device DAO ("ODRFS") into the
// sync item of an online backup.
//
// Nothing is sent when the factory is made, nor by the operations that need
// no login. newFileDriver, getDao, newOnlineBackupAction and
// newVaultOnlineBackupAction first:
// 1. need a login action (std::logic_error "No onlineLoginAction available,
//    call newOnlineLoginAction() before", nothing sent);
// 2. run it on the caller's thread (a refused login leaves with the login
//    action's exception, after its end event);
// 3. read the account's parameters; without "BACKUP_RESOURCE":
//    std::logic_error "BACKUP_RESOURCE not available". Its value names the
//    storage resource of the account's backups.
// A failure leaves the factory's fields as they were: they are replaced
// once everything of an operation is built.
//
// Every backup action built here runs, when its end is reported, a refresh
// of the account's space on the online queue ("online_space"). That
// callable holds the factory weakly: a factory that the application has
// replaced and released is not kept alive by a running backup, and its
// backup's end queues no refresh.
//
// A vault backup uses the online DAO the factory holds (from getDao or an
// earlier backup) unless none is held or its transfers were stopped (its
// storage client then refuses every transfer for good); it makes a new one
// otherwise.
//
// Threads: any. The fields (login action, DAOs) are guarded by the
// factory's mutex, held only to read or replace them, never during a
// request; concurrent operations each get what they built. Must be owned by
// a shared pointer for the space refresh to be registered.

#include "online/IOnlineActionFactory.h"

#include <memory>
#include <mutex>
#include <string>

namespace qx {
namespace actions {
class ActionQueue;
}
namespace dao {
class IDao;
}
namespace events {
class EventQueue;
}

namespace orbeli {

class BrivekFileDao;
class OrbeliAccount;
class OrbeliBackupAction;
class OrbeliLoginAction;

class OrbeliActionFactory : public online::IOnlineActionFactory,
                            public std::enable_shared_from_this<OrbeliActionFactory> {
  public:
    static const std::wstring ONLINE_DAO_HOST_ID;     // "OHRFS"
    static const std::wstring ONLINE_DAO_SNAPSHOT_ID; // "OSRFS"
    static const std::wstring ONLINE_DAO_DEVICE_ID;   // "ODRFS"

    // partnerId and productId in UTF-8. Makes the account client over the
    // installation's account service address; sends nothing.
    OrbeliActionFactory(std::shared_ptr<events::EventQueue> eventQueue,
                        std::shared_ptr<actions::ActionQueue> onlineActionQueue, const std::string& partnerId,
                        const std::string& productId);
    ~OrbeliActionFactory() override;
    OrbeliActionFactory(const OrbeliActionFactory&) = delete;
    OrbeliActionFactory& operator=(const OrbeliActionFactory&) = delete;

    std::shared_ptr<actions::IAction> newCreateAccountAction(const std::wstring& login, const std::wstring& password,
                                                             const std::wstring& vendorId,
                                                             const std::wstring& productId, bool serviceOptin,
                                                             bool partnerOptin, const std::wstring& language,
                                                             const std::string& itemCode,
                                                             const std::wstring& country) override;
    std::shared_ptr<online::IOnlineBackupAction>
    newOnlineBackupAction(const std::wstring& rootPath, std::shared_ptr<const options::SyncRule> rule,
                          const std::list<path>& nonTargetablePaths) override;
    std::shared_ptr<online::IGetOnlineUrlsAction> newGetOnlineUrlsAction() override;
    std::shared_ptr<online::IOnlineLoginAction> newOnlineLoginAction(const std::wstring& login,
                                                                     const std::wstring& password,
                                                                     const std::wstring& country) override;
    std::shared_ptr<online::IGetOnlineAccountSpaceAction> newGetOnlineAccountSpaceAction() override;
    std::shared_ptr<drivers::IFileDriver> newFileDriver() override;
    std::shared_ptr<filedao::IFileDao> getDao(const std::wstring& name,
                                              std::shared_ptr<const options::SyncRule> rule) override;

    // The backup of a vault: the vault's store takes the host role (no
    // computer DAO, no paths set); the end event is "online_vault_end".
    std::shared_ptr<online::IOnlineBackupAction>
    newVaultOnlineBackupAction(const std::wstring& rootPath, std::shared_ptr<dao::IDao> hostDao,
                               std::shared_ptr<const options::SyncRule> rule);

    // Pushes a new account-space action on the online queue.
    void syncEndCallBack();

    std::shared_ptr<OrbeliAccount> getOrbeliAccount() const { return account_; }
    // The fields as they are now (empty until set).
    std::shared_ptr<OrbeliLoginAction> getCurrentLoginAction() const;
    std::shared_ptr<BrivekFileDao> getOnlineDao() const;
    std::shared_ptr<dao::IDao> getHostDao() const;
    std::shared_ptr<dao::IDao> getDeviceDao() const;

  private:
    struct Session {
        std::shared_ptr<OrbeliAccount> account;
        std::string resourceName;
        std::string storageId;
    };

    // The common steps of the operations that need a login.
    Session logInAgain();
    std::shared_ptr<BrivekFileDao> newOnlineDao(const std::wstring& rootPath,
                                                std::shared_ptr<const options::SyncRule> rule,
                                                const Session& session, bool namesKeepCase = false) const;
    void listenToSyncEnd(OrbeliBackupAction& action);

    const std::shared_ptr<events::EventQueue> eventQueue_;
    const std::shared_ptr<actions::ActionQueue> onlineActionQueue_;
    const std::string productId_;
    const std::shared_ptr<OrbeliAccount> account_;

    mutable std::mutex mutex_; // the fields below
    std::shared_ptr<OrbeliLoginAction> loginAction_;
    std::shared_ptr<BrivekFileDao> onlineDao_;
    std::shared_ptr<dao::IDao> hostDao_;
    std::shared_ptr<dao::IDao> deviceDao_;
};

} // namespace orbeli
} // namespace qx
