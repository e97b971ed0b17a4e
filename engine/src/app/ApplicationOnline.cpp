// The online work of the application: logins and the account attached to
// the current profile, account creation (also with a new profile), the
// account's space, the terms' countries and the service's pages; online
// backups (also of a vault) with their stop, uploads of dropped items, and
// the GUI's HTTP requests.

#include "app/Application.h"

#include "actions/ActionIs.h"
#include "actions/ActionQueue.h"
#include "app/CreateOnlineAccountEventsObserver.h"
#include "app/IProfileDao.h"
#include "app/LockvaneDaoFactory.h"
#include "app/ProfileInfo.h"
#include "app/SecureDroppedItemsAction.h"
#include "app/actions/UploadDropItemAction.h"
#include "coreres/CoreRes.h"
#include "dao/IDao.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "filedao/CatalogDecorator.h"
#include "filedao/IFileDao.h"
#include "online/IGetOnlineAccountSpaceAction.h"
#include "online/IGetOnlineUrlsAction.h"
#include "online/IOnlineActionFactory.h"
#include "online/IOnlineBackupAction.h"
#include "online/IOnlineLoginAction.h"
#include "online/OnlineAccount.h"
#include "online/SetCredentialBeginEvent.h"
#include "online/SetCredentialEndEvent.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "orbeli/OrbeliAccount.h"
#include "orbeli/OrbeliActionFactory.h"
#include "orbeli/OrbeliUtils.h"
#include "orbeli/UploadDropItemManager.h"
#include "qj/LockvaneDeviceFileDao.h"
#include "tools/LogicalDrive.h"
#include "tools/Strings.h"
#include "update/SendHttpRequestAction.h"

#include <tinyxml.h>

#include <atomic>
#include <stdexcept>

namespace qx {
namespace app {

namespace {

typedef boost::filesystem::path path;

// A copy of the profile with a record and options of its own (the keys and
// factories shared): the held profile is replaced, never changed in place.
Profile detached(const Profile& profile)
{
    TiXmlElement element("profile");
    profile.save(element);
    // The copy is made first and then loaded from the saved element: the load gives it its own
    // record and options, and the rest stays as the copy constructor left it.
    Profile copy(profile);
    copy.load(element, false);
    return copy;
}

// The account set on the profile, and its online rules made from the local
// ones when it has none; answers the online rule as it is then.
std::shared_ptr<options::SyncRule> attachAccount(Profile& profile, const std::wstring& login,
                                                 const std::wstring& password, online_provider_t provider)
{
    // Changes the given profile in place, so callers pass a detached copy and not the profile that
    // other threads may hold.
    profile.getProfileInfo()->setOnlineAccount(
        std::make_shared<online::OnlineAccount>(login, password, static_cast<std::uint32_t>(provider), false));
    const std::shared_ptr<options::Options> options = profile.getConfig();
    // Rules that exist are kept as the user has them; only a profile without an online file rule
    // gets the whole set rebuilt.
    if (!options->getSyncRule(options::FILE, options::ONLINE))
        options->resetOnlineSyncRules();
    // Read again rather than kept from the test above, since the reset may just have made it.
    return options->getSyncRule(options::FILE, options::ONLINE);
}

std::list<path> asPaths(const std::list<std::wstring>& paths)
{
    std::list<path> out;
    for (const std::wstring& p : paths)
        out.push_back(tools::narrowPath(p));
    return out;
}

} // namespace

// --- The account.

std::shared_ptr<online::IOnlineActionFactory> Application::getOnlineFactory() const
{
    // The pointer is copied under the lock, so the caller's factory stays alive even if the member
    // is replaced right after.
    boost::mutex::scoped_lock lock(mutex_);
    return onlineFactory_;
}

// Callers run this ahead of their try blocks: a missing service or factory is thrown to them as a
// logic_error, while later failures become events, log lines or empty results.
void Application::checkOnlinePreCondiftion() const
{
    if (!getCapabilities().supportOnline)
        throw std::logic_error("No online service available for this branding");
    if (!getOnlineFactory())
        throw std::logic_error("onlineFactory_ is null");
}

// Logs in first and only then touches the profile: the account goes into a detached copy, which
// replaces the current profile, and the storage's DAO is added last. Failures do not leave this
// method once the preconditions hold.
void Application::setOnlineCredential(const std::wstring& login, const std::wstring& password,
                                      const std::wstring& country)
{
    QX_LOG_FUNCTION(log);
    checkOnlinePreCondiftion();
    // Pushed before the test for empty input, so that even a login refused on the spot shows a
    // begin and an end.
    getEventQueue()->push(std::make_shared<online::SetCredentialBeginEvent>());
    auto end = std::make_shared<online::SetCredentialEndEvent>();
    if (login.empty() || password.empty()) {
        end->setStatus(online::SetCredentialEndEvent::FAILED);
        getEventQueue()->push(end);
        return;
    }
    try {
        checkResetOnlineFactory();
        // Held in a local so that the login and the DAO made further down come from the same
        // factory, whatever happens to onlineFactory_ in between.
        const std::shared_ptr<online::IOnlineActionFactory> factory = getOnlineFactory();
        // A refused login pushes its own end event and throws.
        factory->newOnlineLoginAction(login, password, country)->execute();
        const std::shared_ptr<Profile> current = currentProfilePtr();
        auto updated = std::make_shared<Profile>(detached(*current));
        const std::shared_ptr<options::SyncRule> rule =
            attachAccount(*updated, login, password, getCapabilities().provider);
        std::wstring name;
        {
            // Comparison and replacement share one lock; otherwise a profile opened between the
            // two would be overwritten by the copy of the old one.
            boost::mutex::scoped_lock lock(mutex_);
            // A profile opened meanwhile keeps its own account.
            if (currentProfile_ == current)
                currentProfile_ = updated;
            name = currentProfileName_;
        }
        end->setStatus(online::SetCredentialEndEvent::SUCCESS);
        end->setProfile(updated);
        getEventQueue()->push(end);
        // Success has already been announced, so a failure to make the DAO gets a try of its own
        // and is only logged: the account stays attached.
        try {
            // Over the rule as it is now: a profile that had none has the
            // rebuilt one, so its storage is browsable at once.
            addDao(factory->getDao(name, rule));
        } catch (const std::exception& e) {
            log << "the online DAO is not made: " << e.what();
        }
    } catch (const std::exception& e) {
        log << "the login ends: " << e.what();
    } catch (...) {
        log << "the login ends on an unknown exception";
    }
}

// Unlike setOnlineCredential, this pushes no begin event, can fall back on the stored account,
// adds no DAO, and reports a failure with an end event of its own.
void Application::setOnlineLoginInfo(const std::wstring& login, const std::wstring& password,
                                     const std::wstring& country)
{
    QX_LOG_FUNCTION(log);
    checkOnlinePreCondiftion();
    auto end = std::make_shared<online::SetCredentialEndEvent>();
    try {
        std::wstring user = login;
        std::wstring secret = password;
        // Taken before the login runs, so the comparison further down notices a profile that was
        // opened while the login was under way.
        const std::shared_ptr<Profile> current = currentProfilePtr();
        // One missing half discards both: a login "a" with an empty password is replaced by the
        // stored login and the stored password, never combined with the stored password.
        if (user.empty() || secret.empty()) {
            const std::shared_ptr<online::OnlineAccount> account = current->getProfileInfo()->getOnlineAccount();
            if (account) {
                user = account->getLogin();
                secret = account->getPassword();
            } else {
                // Without a stored account a lone login or password is dropped too, so the action
                // gets either a full pair or two empty strings.
                user.clear();
                secret.clear();
            }
        }
        checkResetOnlineFactory();
        const std::shared_ptr<online::IOnlineLoginAction> action =
            getOnlineFactory()->newOnlineLoginAction(user, secret, country);
        // Has to come before execute(), which is the call that performs the login.
        action->setOnlineLoginInfo();
        action->execute();
        auto updated = std::make_shared<Profile>(detached(*current));
        attachAccount(*updated, user, secret, getCapabilities().provider);
        {
            // As in setOnlineCredential, the test and the assignment must stay under one lock.
            boost::mutex::scoped_lock lock(mutex_);
            if (currentProfile_ == current)
                currentProfile_ = updated;
        }
        end->setStatus(online::SetCredentialEndEvent::SUCCESS);
        end->setProfile(updated);
        getEventQueue()->push(end);
    } catch (const std::exception& e) {
        log << "the login ends: " << e.what();
        // The same end event object serves both outcomes; it is declared outside the try so that
        // this handler can still reach it.
        end->setStatus(online::SetCredentialEndEvent::FAILED);
        getEventQueue()->push(end);
    }
}

// Only queues the creation and returns; the outcome is not known here.
// createProfileWithOnlineAccount learns of it through an observer on the event queue.
void Application::createAccount(const std::wstring& login, const std::wstring& password,
                                const std::wstring& language, const std::wstring& country,
                                const std::wstring& itemCode, bool serviceOptIn, bool partnerOptIn)
{
    QX_LOG_FUNCTION(log);
    // Without online support the call does nothing, so the check after it can only throw for a
    // missing factory.
    if (!getCapabilities().supportOnline)
        return;
    checkOnlinePreCondiftion();
    // There may be no drive; its vid and pid are then passed as empty strings.
    const std::shared_ptr<tools::LogicalDrive> drive = getNewLogicalDrive();
    std::string code = tools::narrow(itemCode);
    // An empty code and "0" both select the default one. createProfileWithOnlineAccount passes an
    // empty code and so gets the default.
    if (code.empty() || code == "0")
        code = coreres::CoreRes::getDefaultItemCode();
    checkResetOnlineFactory();
    const std::shared_ptr<online::IOnlineActionFactory> factory = getOnlineFactory();
    if (!factory)
        return;
    onlineActionQueue_->push(factory->newCreateAccountAction(login, password, drive ? drive->vid : std::wstring(),
                                                             drive ? drive->pid : std::wstring(), serviceOptIn,
                                                             partnerOptIn, language, code, country));
}

// True means that the profile was made and createAccount did not throw, not that the account
// exists. The login follows later, when the observer calls logInToProfile. If createAccount
// throws, the observer is taken off again but the new profile stays.
bool Application::createProfileWithOnlineAccount(const std::wstring& profileName, const std::wstring& login,
                                                 const std::wstring& password, const std::wstring& language,
                                                 const std::wstring& recovery, const std::wstring& country)
{
    QX_LOG_FUNCTION(log);
    if (!createProfile(profileName, password, recovery))
        return false;
    // The factory is built outside the lock and the member tested again inside it, so a factory
    // that another thread installed meanwhile is kept and this one is discarded.
    if (!getOnlineFactory()) {
        const std::shared_ptr<online::IOnlineActionFactory> factory = newOnlineActionFactory();
        boost::mutex::scoped_lock lock(mutex_);
        if (!onlineFactory_)
            onlineFactory_ = factory;
    }
    // The profile name is captured by value because the callback runs after this method has
    // returned, when another profile may be open.
    auto observer = std::make_shared<CreateOnlineAccountEventsObserver>(
        [this, profileName](const std::wstring& l, const std::wstring& p, const std::wstring& c) {
            logInToProfile(profileName, l, p, c);
        },
        login, password, country, getEventQueue());
    // Registered before the creation is queued; the other way round, a quick worker could push its
    // events before anybody listens.
    getEventQueue()->addObserver(observer);
    try {
        createAccount(login, password, language, L"", L"", false, false);
    } catch (...) {
        // No creation comes: a later one must not log this account in.
        getEventQueue()->removeObserver(observer);
        throw;
    }
    return true;
}

void Application::logInToProfile(const std::wstring& profileName, const std::wstring& login,
                                 const std::wstring& password, const std::wstring& country)
{
    QX_LOG_FUNCTION(log);
    // For the open profile setOnlineCredential does it all, its begin and end events included, so
    // nothing may be pushed before this branch.
    if (getCurrentProfileName() == profileName) {
        setOnlineCredential(login, password, country);
        return;
    }
    // The new profile is not the open one: the account is written into it.
    getEventQueue()->push(std::make_shared<online::SetCredentialBeginEvent>());
    try {
        checkResetOnlineFactory();
        getOnlineFactory()->newOnlineLoginAction(login, password, country)->execute();
        // Works on a detached copy and writes it to the store; currentProfile_ is not involved,
        // since this profile is not the open one.
        auto stored = std::make_shared<Profile>(detached(getProfile(profileName)));
        attachAccount(*stored, login, password, getCapabilities().provider);
        // A refused write is turned into an exception so that the success event below is pushed
        // only for an account that was really stored.
        if (!requireStore()->update(*stored))
            throw std::runtime_error("The profile could not be written");
        auto end = std::make_shared<online::SetCredentialEndEvent>();
        end->setStatus(online::SetCredentialEndEvent::SUCCESS);
        end->setProfile(stored);
        getEventQueue()->push(end);
    } catch (const std::exception& e) {
        log << "the new account is not attached: " << e.what();
    }
}

// Any failure after the precondition check gives (0, 0), which a caller cannot tell from an
// account that truly reports two zeros.
std::pair<std::uint64_t, std::uint64_t> Application::getOnlineAccountSpace()
{
    checkOnlinePreCondiftion();
    try {
        checkResetOnlineFactory();
        return getOnlineFactory()->newGetOnlineAccountSpaceAction()->getOnlineAccountSpace();
    } catch (...) {
        return std::make_pair<std::uint64_t, std::uint64_t>(0, 0);
    }
}

// Needs neither the online factory nor a login: it builds its own OrbeliAccount and skips the
// precondition check. Nothing is caught here, so a failed request reaches the caller as an
// exception.
std::wstring Application::listCountriesForSLA()
{
    orbeli::OrbeliAccount account(tools::narrow(coreres::CoreRes::translate(L"ORBELI_PARTNER_ID")),
                                  orbeli::OrbeliUtils::getAccountServiceURL(), orbeli::OrbeliUtils::getUserAgent());
    return tools::widen(account.getCountriesList4SLA());
}

// An empty string means that the link could not be had; only the precondition check throws to the
// caller. The other link getters follow the same rule.
std::wstring Application::getLoginLink()
{
    checkOnlinePreCondiftion();
    try {
        checkResetOnlineFactory();
        return getOnlineFactory()->newGetOnlineUrlsAction()->getLoginLink();
    } catch (const std::exception&) {
        return std::wstring();
    }
}

std::wstring Application::getMyAccountLink()
{
    checkOnlinePreCondiftion();
    try {
        checkResetOnlineFactory();
        // The flag is fixed to true here, whereas the search and purchase links leave theirs to
        // the caller.
        return getOnlineFactory()->newGetOnlineUrlsAction()->getMyAccountLink(true);
    } catch (const std::exception&) {
        return std::wstring();
    }
}

std::wstring Application::getOnlineSearchLink(bool autoLogin)
{
    QX_LOG_FUNCTION(log);
    checkOnlinePreCondiftion();
    try {
        checkResetOnlineFactory();
        // The factory is asked for a new URL action on each call, so no link is kept from an
        // earlier one.
        return getOnlineFactory()->newGetOnlineUrlsAction()->getSearchLink(autoLogin);
    } catch (const std::exception& e) {
        log << " e = " << e.what();
        return std::wstring();
    }
}

std::wstring Application::getOnlinePurchaseLink(bool autoLogin)
{
    QX_LOG_FUNCTION(log);
    checkOnlinePreCondiftion();
    try {
        checkResetOnlineFactory();
        // Fails in the same way as the search link: the reason goes to the log and the caller gets
        // an empty string.
        return getOnlineFactory()->newGetOnlineUrlsAction()->getPurchaseLink(autoLogin);
    } catch (const std::exception& e) {
        log << " e = " << e.what();
        return std::wstring();
    }
}

// --- Online backups.

void Application::startOnlineSync()
{
    QX_LOG_FUNCTION(log);
    // Only the support flag is tested here. A missing factory is looked for after
    // checkResetOnlineFactory, inside the try, and so ends in the log instead of at the caller.
    if (!getCapabilities().supportOnline)
        throw std::logic_error("No online service available for this branding");
    // Clears backups that still wait, so repeated calls do not pile up. Vault backups share this
    // interface, so one that is still waiting goes too.
    onlineActionQueue_->remove_if(qx::actions::ActionIs<online::IOnlineBackupAction>());
    const std::shared_ptr<Profile> current = currentProfilePtr();
    // A profile without an account and a backup already under way are normal cases: the call ends
    // quietly, and the running backup goes on.
    if (!current->getProfileInfo()->getOnlineAccount() || isOnlineBackupRunning())
        return;
    const std::shared_ptr<options::SyncRule> rule = current->getConfig()->getSyncRule(options::FILE, options::ONLINE);
    // Lies outside the try on purpose of the contract: a missing rule is thrown to the caller,
    // while a failure to prepare the backup is only logged.
    if (!rule)
        throw std::invalid_argument("Could not start online sync : no online SyncRules");
    try {
        checkResetOnlineFactory();
        const std::shared_ptr<online::IOnlineActionFactory> factory = getOnlineFactory();
        if (!factory)
            throw std::logic_error("onlineFactory_ is null");
        const std::shared_ptr<online::IOnlineBackupAction> action =
            factory->newOnlineBackupAction(getCurrentProfileName(), rule, asPaths(getExcludedPaths()));
        {
            // Recorded before the push, so stopOnlineSync and isOnlineBackupRunning already know
            // the action when the worker picks it up.
            boost::mutex::scoped_lock lock(mutex_);
            onlineBackupAction_ = action;
        }
        onlineActionQueue_->push(action);
    } catch (const std::exception& e) {
        // The GUI hears of it otherwise: a refused login through its own
        // credential event.
        log << "exception = " << e.what();
    }
}

// Makes the vault's DAOs anew, chooses the form in which the content goes out, and queues the
// backup. A missing or non-vault account and a factory of another kind end it quietly; other
// failures are not caught here and reach the caller, unlike in startOnlineSync.
void Application::startOnlineVaultBackup()
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<Profile> current = currentProfilePtr();
    const std::shared_ptr<online::OnlineAccount> account = current->getProfileInfo()->getOnlineAccount();
    if (!account || !account->isVault())
        return;
    checkResetOnlineFactory();
    // The vault action is requested from OrbeliActionFactory itself, hence the cast. It also gives
    // null when there is no factory at all, so one test covers both cases.
    const auto factory = std::dynamic_pointer_cast<orbeli::OrbeliActionFactory>(getOnlineFactory());
    if (!factory)
        return;
    const std::wstring name = getCurrentProfileName();
    const std::shared_ptr<options::Options> options = current->getConfig();
    std::shared_ptr<options::Options> vaultOptions;
    {
        boost::mutex::scoped_lock lock(mutex_);
        vaultOptions = vaultOptions_;
    }
    const std::list<std::shared_ptr<dao::IDao>> daos = LockvaneDaoFactory().createDao(
        *vaultOptions, tools::narrowPath(getBackupPath()), tools::narrowPath(getSnapshotPath()),
        tools::narrowPath(getRevisionsPath()), asPaths(getExcludedPaths()),
        tools::narrowPath(requireStore()->getProfilePath(name)), current->getPasswordManager(),
        options->getEngine()->getFileVerification(), name);
    // The last DAO of the list is the one that is backed up, so an empty list and a null last
    // entry are equally fatal.
    if (daos.empty() || !daos.back())
        throw std::logic_error("The vault's DAOs were not made");
    // The rule comes from the profile's options; the vault's options serve only to make the DAOs
    // above.
    const std::shared_ptr<options::SyncRule> rule = options->getSyncRule(options::FILE, options::ONLINE);
    if (!rule)
        throw std::invalid_argument("Could not start online vault backup : no online SyncRules");
    std::shared_ptr<dao::IDao> store = daos.back();
    // The catalogue hands names and contents out in the clear: the service
    // gets an enciphered vault as it lies on the disk instead, its names
    // and contents in their stored form.
    if (const auto catalogue = std::dynamic_pointer_cast<filedao::CatalogDecorator>(store)) {
        // A second DAO over the catalogue's own root folder and rule: it sees the same files but
        // does not pass through the catalogue's translation.
        auto stored = std::make_shared<qj::LockvaneDeviceFileDao>(
            catalogue->getRootPath(), boost::filesystem::path(), getSnapshotFileSystemDaoRoot(),
            catalogue->getSyncRule(), nullptr, 0);
        // This operator is what makes the contents come out in stored form, so it must be set
        // before the DAO is handed to the backup action.
        stored->setFileOperator(catalogue->newStoredFormOperator());
        store = stored;
    } else if (current->getPasswordManager()) {
        // Reached when the profile has a password manager but the last DAO is no catalogue, so no
        // stored form can be had. A profile without a password manager passes both branches, and
        // its store is used as it was made.
        throw std::logic_error("An enciphered vault is not backed up online: its contents would leave it in the clear");
    }
    const std::shared_ptr<online::IOnlineBackupAction> action = factory->newVaultOnlineBackupAction(name, store, rule);
    {
        // As with the normal backup, the member is set before the push so that a stop can reach
        // the action from the start.
        boost::mutex::scoped_lock lock(mutex_);
        onlineVaultBackupAction_ = action;
    }
    onlineActionQueue_->push(action);
}

// Covers both the normal and the vault backup. The pointers are copied and stop() is called
// without the lock, because boost::mutex is not recursive and a stop that led back into a locking
// method would hang. The members stay set, so the running state can still be asked.
void Application::stopOnlineSync()
{
    std::shared_ptr<online::IOnlineBackupAction> backup;
    std::shared_ptr<online::IOnlineBackupAction> vault;
    {
        boost::mutex::scoped_lock lock(mutex_);
        backup = onlineBackupAction_;
        vault = onlineVaultBackupAction_;
    }
    if (backup)
        backup->stop();
    if (vault)
        vault->stop();
}

// Speaks for the normal backup only; a running vault backup does not count. False also when no
// backup was ever started.
bool Application::isOnlineBackupRunning() const
{
    std::shared_ptr<online::IOnlineBackupAction> backup;
    {
        boost::mutex::scoped_lock lock(mutex_);
        backup = onlineBackupAction_;
    }
    return backup && backup->isRunning();
}

// Asks the running backups to stop and lets the last one to end call logOffFinished, so this
// method may return before the log-off is complete.
void Application::finishLogOffAfterOnlineBackups()
{
    std::vector<std::shared_ptr<online::IOnlineBackupAction>> running;
    {
        boost::mutex::scoped_lock lock(mutex_);
        for (const auto& action : {onlineBackupAction_, onlineVaultBackupAction_})
            if (action && action->isRunning())
                running.push_back(action);
    }
    // With nothing to wait for, no listener would ever fire, so the log-off is finished right here
    // on the calling thread.
    if (running.empty()) {
        logOffFinished();
        return;
    }
    // One end event for the log-off, after the last running backup has
    // ended (on the worker that ends it).
    struct Pending {
        std::atomic<int> left;
        std::atomic<bool> sent{false};
    };
    auto pending = std::make_shared<Pending>();
    // The full count is set before the first listener is added. Counting up in the loop would let
    // a backup that ends at once bring it to zero while another still runs.
    pending->left = static_cast<int>(running.size());
    const auto ended = [this, pending] {
        // The decrement is atomic, so only one caller sees zero: with two backups the count goes
        // 2, 1, 0 and the second end finishes the log-off.
        if (--pending->left == 0 && !pending->sent.exchange(true))
            logOffFinished();
    };
    for (const auto& action : running) {
        // Each backup has its own flag, because its end can be noticed twice, by the listener and
        // by the check after it. Counted twice, one of two backups would take the count from 2 to
        // 0 while the other still runs.
        auto once = std::make_shared<std::atomic<bool>>(false);
        const auto endedOnce = [ended, once] {
            if (!once->exchange(true))
                ended();
        };
        action->addSyncEndListener(endedOnce);
        // An end reported before the listener was added does not call it.
        if (!action->isRunning())
            endedOnce();
        // Comes after the listener is in place, so the end that this stop brings about is not
        // missed.
        action->stop();
    }
}

// --- Dropped items and HTTP requests.

void Application::uploadDroppedItems(const std::wstring& destination, const std::list<std::wstring>& paths)
{
    QX_LOG_FUNCTION(log);
    {
        boost::mutex::scoped_lock lock(mutex_);
        // Only finished managers are swept out. Uploads still going on are kept, since a new drop
        // does not replace them and stopUploadDroppedItems must still find them.
        uploadManagers_.remove_if([](const std::shared_ptr<orbeli::UploadDropItemManager>& manager) {
            return !manager || manager->isFinished();
        });
    }
    checkResetOnlineFactory();
    auto manager =
        std::make_shared<orbeli::UploadDropItemManager>(getOnlineFactory(), paths, destination, getEventQueue());
    auto action = std::make_shared<actions::UploadDropItemAction>(manager);
    {
        // The manager is listed before its action is queued; a stop in between then reaches it.
        boost::mutex::scoped_lock lock(mutex_);
        uploadManagers_.push_back(manager);
    }
    onlineActionQueue_->push(action);
}

void Application::stopUploadDroppedItems()
{
    std::list<std::shared_ptr<orbeli::UploadDropItemManager>> managers;
    {
        boost::mutex::scoped_lock lock(mutex_);
        // A copy of the list lets stop() run without the lock; the list itself is left alone, and
        // the next upload sweeps out what has finished.
        managers = uploadManagers_;
    }
    for (const auto& manager : managers)
        if (manager)
            manager->stop();
    // The managers are told first, then waiting actions are removed. The outer namespace is
    // spelled out because a plain "actions" here means the one inside app, where
    // UploadDropItemAction lives.
    onlineActionQueue_->remove_if(qx::actions::ActionIs<actions::UploadDropItemAction>());
}

void Application::secureDroppedItems(const std::string& targetId, const DroppedItems& dropped,
                                     const StoredNames& storedNames)
{
    QX_LOG_FUNCTION(log);
    // A missing DAO and one of another type both give null here and end in the "Bad Dao type"
    // error below, before an earlier drop is stopped.
    const auto held = std::dynamic_pointer_cast<filedao::IFileDao>(getDao(getSnapshotFileSystemDaoRoot()));
    std::shared_ptr<filedao::IFileDao> store = held;
    // The unwrapped store serves only the type check; the action is given the DAO as held.
    if (const auto catalogue = std::dynamic_pointer_cast<filedao::CatalogDecorator>(held))
        store = catalogue->getFileDao();
    if (!std::dynamic_pointer_cast<qj::LockvaneDeviceFileDao>(store))
        throw std::logic_error("Bad Dao type");
    // Only the flag is taken under the lock. stopDroppedItemsAction locks the same non-recursive
    // mutex, so calling it from inside this block would deadlock.
    bool running;
    {
        boost::mutex::scoped_lock lock(mutex_);
        running = secureDroppedItemsAction_ != nullptr;
    }
    if (running)
        stopDroppedItemsAction();
    // Through the snapshot DAO as held: an enciphered vault's names and
    // contents go through its catalogue.
    auto action = std::make_shared<SecureDroppedItemsAction>(targetId, held, dropped, getEventQueue(),
                                                             getExcludedPaths(), storedNames);
    {
        // Set before the push so that a stop finds the drop even while it waits in the queue.
        boost::mutex::scoped_lock lock(mutex_);
        secureDroppedItemsAction_ = action;
    }
    getActionQueue()->push(action);
}

void Application::stopDroppedItemsAction()
{
    std::shared_ptr<SecureDroppedItemsAction> action;
    {
        boost::mutex::scoped_lock lock(mutex_);
        // Taking the pointer and clearing the member in one step means that a second stop finds
        // nothing and returns early.
        action.swap(secureDroppedItemsAction_);
    }
    if (!action)
        return;
    // Reaches a drop that is already executing, which the removal from the queue below cannot.
    if (!action->isFinished())
        action->stop();
    // A drop taken off the queue tells its end, so that nobody waits for it.
    std::vector<std::shared_ptr<SecureDroppedItemsAction>> withdrawn;
    // The predicate also collects what it matches: the removed drops stay alive in the vector and
    // are told only after remove_if has returned, not in the midst of the queue's own work.
    getActionQueue()->remove_if([&withdrawn](const qx::actions::ActionQueue::ActionPtr& queued) {
        auto drop = std::dynamic_pointer_cast<SecureDroppedItemsAction>(queued);
        if (drop)
            withdrawn.push_back(drop);
        return drop != nullptr;
    });
    for (const std::shared_ptr<SecureDroppedItemsAction>& drop : withdrawn)
        drop->withdraw();
}

// Returns as soon as the request is queued; the action gets the event queue to report through. It
// goes on netActionQueue_, so it does not line up behind the backups and uploads of
// onlineActionQueue_.
void Application::sendHttpRequest(const std::wstring& address)
{
    QX_LOG_FUNCTION(log);
    netActionQueue_->push(std::make_shared<update::SendHttpRequestAction>(getEventQueue(), tools::narrow(address)));
}

} // namespace app
} // namespace qx
