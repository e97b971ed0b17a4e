/*
 * Makes the online actions and the storage objects behind them, around one shared account client.
 * What needs a session goes through logInAgain, which runs the latest login action once more and
 * collects the resource name and storage id for a new DAO or driver, so newOnlineLoginAction must
 * have been called before. The latest login action and DAOs are kept under mutex_, which is held
 * for short copies and assignments and not across a login, since logInAgain takes it as well. When
 * a backup's sync ends, a listener queues a fresh query of the account's space.
 */
#include "orbeli/OrbeliActionFactory.h"

#include "actions/ActionQueue.h"
#include "dbg/Log.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "engine/SyncItem.h"
#include "events/EventQueue.h"
#include "filedao/AbstractFileDaoDecorator.h"
#include "orbeli/BrivekFileDao.h"
#include "orbeli/BrivekFileDriver.h"
#include "orbeli/CreateOrbeliAccountAction.h"
#include "orbeli/GetOrbeliOnlineAccountSpaceAction.h"
#include "orbeli/OrbeliAccount.h"
#include "orbeli/OrbeliBackupAction.h"
#include "orbeli/OrbeliLoginAction.h"
#include "orbeli/OrbeliUrlsAction.h"
#include "orbeli/OrbeliUtils.h"
#include "qj/LockvaneDeviceFileDao.h"
#include "tools/Strings.h"

#include <openssl/crypto.h>

#include <stdexcept>

namespace qx {
namespace orbeli {

// The host id serves only newOnlineBackupAction, as a vault's DAO comes from the caller with the
// id it already has. The DAOs made by newOnlineDao share the snapshot id.
const std::wstring OrbeliActionFactory::ONLINE_DAO_HOST_ID = L"OHRFS";
const std::wstring OrbeliActionFactory::ONLINE_DAO_SNAPSHOT_ID = L"OSRFS";
const std::wstring OrbeliActionFactory::ONLINE_DAO_DEVICE_ID = L"ODRFS";

namespace {

const char* const kNoLogin = "No onlineLoginAction available, call newOnlineLoginAction() before";
const char* const kNoResource = "BACKUP_RESOURCE not available";

// A password in UTF-8 for as long as an action takes its own copy, wiped
// when it goes.
struct NarrowSecret {
    explicit NarrowSecret(const std::wstring& text) : text(tools::narrow(text)) {}
    ~NarrowSecret()
    {
        if (!text.empty())
            OPENSSL_cleanse(&text[0], text.size());
    }
    NarrowSecret(const NarrowSecret&) = delete;
    NarrowSecret& operator=(const NarrowSecret&) = delete;
    std::string text;
};

} // namespace

OrbeliActionFactory::OrbeliActionFactory(std::shared_ptr<events::EventQueue> eventQueue,
                                         std::shared_ptr<actions::ActionQueue> onlineActionQueue,
                                         const std::string& partnerId, const std::string& productId)
    : eventQueue_(std::move(eventQueue)), onlineActionQueue_(std::move(onlineActionQueue)), productId_(productId),
      account_(std::make_shared<OrbeliAccount>(partnerId, OrbeliUtils::getAccountServiceURL(),
                                               OrbeliUtils::getUserAgent()))
{
    if (!eventQueue_ || !onlineActionQueue_)
        throw std::invalid_argument("OrbeliActionFactory needs an event queue and an action queue");
}

OrbeliActionFactory::~OrbeliActionFactory() = default;

// --- Without login.

std::shared_ptr<online::IOnlineLoginAction> OrbeliActionFactory::newOnlineLoginAction(const std::wstring& login,
                                                                                      const std::wstring& password,
                                                                                      const std::wstring& country)
{
    const NarrowSecret secret(password);
    auto action = std::make_shared<OrbeliLoginAction>(tools::narrow(login), secret.text, tools::narrow(country),
                                                      eventQueue_, account_);
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the previous login action, so sessions opened from now on use this one; those
    // already opened keep the values they copied.
    loginAction_ = action;
    return action;
}

std::shared_ptr<actions::IAction>
OrbeliActionFactory::newCreateAccountAction(const std::wstring& login, const std::wstring& password,
                                            const std::wstring& vendorId, const std::wstring& productId,
                                            bool serviceOptin, bool partnerOptin, const std::wstring& language,
                                            const std::string& itemCode, const std::wstring& country)
{
    const NarrowSecret secret(password);
    // The caller's product id and the factory's own are both passed, next to each other and both
    // as strings, so their order matters. The action is not kept: a session still needs a login
    // action.
    return std::make_shared<CreateOrbeliAccountAction>(
        tools::narrow(login), secret.text, tools::narrow(language), itemCode, tools::narrow(vendorId),
        tools::narrow(productId), productId_, serviceOptin, partnerOptin, eventQueue_, account_,
        tools::narrow(country));
}

std::shared_ptr<online::IGetOnlineUrlsAction> OrbeliActionFactory::newGetOnlineUrlsAction()
{
    return std::make_shared<OrbeliUrlsAction>(eventQueue_, account_);
}

std::shared_ptr<online::IGetOnlineAccountSpaceAction> OrbeliActionFactory::newGetOnlineAccountSpaceAction()
{
    return std::make_shared<GetOrbeliOnlineAccountSpaceAction>(account_, eventQueue_);
}

// --- With login.

OrbeliActionFactory::Session OrbeliActionFactory::logInAgain()
{
    // Works on its own reference, so another thread may replace the login action during the
    // requests below without ending this one's life.
    std::shared_ptr<OrbeliLoginAction> login = getCurrentLoginAction();
    if (!login) {
        dbg::Log log("logInAgain");
        log << kNoLogin;
        throw std::logic_error(kNoLogin);
    }
    Session session;
    session.account = login->getOrbeliAccount();
    login->execute();
    const OrbeliAccount::ParameterMap parameters = session.account->getParameters(std::wstring());
    const auto found = parameters.find("BACKUP_RESOURCE");
    if (found == parameters.end()) {
        dbg::Log log("logInAgain");
        log << kNoResource;
        throw std::logic_error(kNoResource);
    }
    session.resourceName = found->second;
    // Read after the login has run, because the account client fills its storage id from a login's
    // answer; read earlier, it would be the previous id or empty.
    session.storageId = session.account->getStorageId();
    return session;
}

std::shared_ptr<BrivekFileDao> OrbeliActionFactory::newOnlineDao(const std::wstring& rootPath,
                                                                 std::shared_ptr<const options::SyncRule> rule,
                                                                 const Session& session, bool namesKeepCase) const
{
    return std::make_shared<BrivekFileDao>(tools::narrowPath(rootPath), ONLINE_DAO_SNAPSHOT_ID, std::move(rule),
                                           session.resourceName, session.storageId, namesKeepCase);
}

std::shared_ptr<drivers::IFileDriver> OrbeliActionFactory::newFileDriver()
{
    dbg::Log log("newFileDriver");
    const Session session = logInAgain();
    return std::make_shared<BrivekFileDriver>(session.storageId, OrbeliUtils::storagePK(),
                                              OrbeliUtils::getStorageServiceURL(), OrbeliUtils::getSoapEndPoint(),
                                              session.resourceName, OrbeliUtils::getUserAgent());
}

std::shared_ptr<filedao::IFileDao> OrbeliActionFactory::getDao(const std::wstring& name,
                                                               std::shared_ptr<const options::SyncRule> rule)
{
    dbg::Log log("getDao");
    const Session session = logInAgain();
    // Ids as the computer's, as the online backup's own DAO has them.
    std::shared_ptr<BrivekFileDao> dao = newOnlineDao(std::wstring(), std::move(rule), session, true);
    std::lock_guard<std::mutex> lock(mutex_);
    // Keeping it here lets a later newVaultOnlineBackupAction take this DAO up again. The host and
    // device DAOs of an earlier backup stay as they are.
    onlineDao_ = dao;
    return dao;
}

std::shared_ptr<online::IOnlineBackupAction>
OrbeliActionFactory::newOnlineBackupAction(const std::wstring& rootPath, std::shared_ptr<const options::SyncRule> rule,
                                           const std::list<path>& nonTargetablePaths)
{
    dbg::Log log("newOnlineBackupAction");
    const Session session = logInAgain();
    // The local driver computes each file's MD5: the upload sends it, and
    // an unchanged file is known by it.
    auto host = std::make_shared<diskfiledao::HostFileDao>(dao::DaoId(ONLINE_DAO_HOST_ID), rule, true, false);
    host->setNonTargetablePaths(nonTargetablePaths);
    // Ids as the computer's: names that differ in case are two files there.
    std::shared_ptr<BrivekFileDao> online = newOnlineDao(rootPath, rule, session, true);
    // The triple takes three sides, and a NullFileDao fills the device's place in an online
    // backup.
    auto device = std::make_shared<diskfiledao::NullFileDao>(path(), dao::DaoId(ONLINE_DAO_DEVICE_ID), rule);
    const engine::DaoTriple daos(host, online, device);
    auto action = std::make_shared<OrbeliBackupAction>(eventQueue_, onlineActionQueue_, daos, online, false);
    // Registered before the action is handed out, so no run of it can end unheard.
    listenToSyncEnd(*action);
    // Locked only now, with everything made: an exception above leaves the previous DAOs in place,
    // and the three fields change together.
    std::lock_guard<std::mutex> lock(mutex_);
    hostDao_ = host;
    onlineDao_ = online;
    deviceDao_ = device;
    return action;
}

namespace {

// Whether the DAO's ids keep letter case (the computer's rule) or fold it
// (a vault's own rule): the online DAO of a run must follow its host's.
bool idsKeepCase(std::shared_ptr<dao::IDao> dao)
{
    // Each round takes off one decorator: two of them around a LockvaneDeviceFileDao need two
    // rounds, and the answer is then false. If a decorator holds no DAO, the loop ends on null and
    // the answer is true.
    while (const auto decorator = std::dynamic_pointer_cast<filedao::AbstractFileDaoDecorator>(dao))
        dao = decorator->getFileDao();
    return !std::dynamic_pointer_cast<qj::LockvaneDeviceFileDao>(dao);
}

} // namespace

std::shared_ptr<online::IOnlineBackupAction>
OrbeliActionFactory::newVaultOnlineBackupAction(const std::wstring& rootPath, std::shared_ptr<dao::IDao> hostDao,
                                                std::shared_ptr<const options::SyncRule> rule)
{
    dbg::Log log("newVaultOnlineBackupAction");
    // Checked before the login, so a missing DAO costs no request.
    if (!hostDao)
        throw std::invalid_argument("newVaultOnlineBackupAction needs the vault's DAO");
    const Session session = logInAgain();
    std::shared_ptr<BrivekFileDao> online = getOnlineDao();
    // A DAO whose transfers were stopped can upload nothing more.
    const bool keepCase = idsKeepCase(hostDao);
    // The null test must stay first, as the other two dereference online. A DAO left by getDao
    // keeps case, so it can serve a host that does too, while a Lockvane vault gets a new one.
    // rootPath and session go into a new DAO only; a reused one keeps what it was made with.
    if (!online || online->getDriver()->isStopped() || online->namesKeepCase() != keepCase)
        online = newOnlineDao(rootPath, rule, session, keepCase);
    auto device = std::make_shared<diskfiledao::NullFileDao>(path(), dao::DaoId(ONLINE_DAO_DEVICE_ID), rule);
    const engine::DaoTriple daos(hostDao, online, device);
    auto action = std::make_shared<OrbeliBackupAction>(eventQueue_, onlineActionQueue_, daos, online, true);
    listenToSyncEnd(*action);
    std::lock_guard<std::mutex> lock(mutex_);
    hostDao_ = hostDao;
    onlineDao_ = online;
    deviceDao_ = device;
    return action;
}

void OrbeliActionFactory::listenToSyncEnd(OrbeliBackupAction& action)
{
    // Weak, so that an action which outlives the factory does not keep it alive. weak_from_this
    // needs a factory owned by a shared_ptr; without such an owner it is empty, and the listener
    // then does nothing.
    const std::weak_ptr<OrbeliActionFactory> factory = weak_from_this();
    action.addSyncEndListener([factory] {
        if (const std::shared_ptr<OrbeliActionFactory> alive = factory.lock())
            alive->syncEndCallBack();
    });
}

void OrbeliActionFactory::syncEndCallBack()
{
    // Made at this point and not along with the backup, because the space action reads the storage
    // id in its constructor and so gets the one held when the sync ends.
    onlineActionQueue_->push(newGetOnlineAccountSpaceAction());
}

// --- Fields.

std::shared_ptr<OrbeliLoginAction> OrbeliActionFactory::getCurrentLoginAction() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loginAction_;
}

std::shared_ptr<BrivekFileDao> OrbeliActionFactory::getOnlineDao() const
{
    // Null until a DAO has been kept. This getter and the two below each lock for themselves, so
    // calls in a row may see the DAOs of two different backups if one is made in between.
    std::lock_guard<std::mutex> lock(mutex_);
    return onlineDao_;
}

std::shared_ptr<dao::IDao> OrbeliActionFactory::getHostDao() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hostDao_;
}

std::shared_ptr<dao::IDao> OrbeliActionFactory::getDeviceDao() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return deviceDao_;
}

} // namespace orbeli
} // namespace qx
