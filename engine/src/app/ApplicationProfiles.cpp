// Profiles of the application: creation, listing, deletion, password, and
// opening, loading, changing and logging off the current profile.

#include "app/Application.h"

#include "actions/ActionQueue.h"
#include "app/DeleteProfileAction.h"
#include "app/DeleteProfileEndObserver.h"
#include "app/IProfileDao.h"
#include "app/LoadProfileAction.h"
#include "app/LoadProfileObserver.h"
#include "app/LogoffProfileBeginEvent.h"
#include "app/LogoffProfileEndEvent.h"
#include "app/PasswordManager.h"
#include "app/ProfileDao.h"
#include "app/ProfileInfo.h"
#include "app/ProfileLoadedEvent.h"
#include "app/ProfileVersionMismatchException.h"
#include "app/TargetFactory.h"
#include "coreres/CoreRes.h"
#include "dao/IDao.h"
#include "dbg/Log.h"
#include "diskfiledao/SQLFileDriver.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "events/EventQueue.h"
#include "events/ExceptionEvent.h"
#include "filedao/CatalogDecorator.h"
#include "live/LiveSyncStarter.h"
#include "online/OnlineAccount.h"
#include "options/FilterFactory.h"
#include "options/Gui.h"
#include "options/HostPropertiesFactory.h"
#include "options/IncludeExtensionFilter.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "platform/ErrorCodes.h"
#include "tools/DamageException.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/filesystem/path.hpp>
#include <tinyxml.h>

#include <cerrno>
#include <sys/stat.h>

#include <stdexcept>

namespace qx {
namespace app {

namespace {

// Each call builds a new cipher object around the given key. The function keeps nothing between
// calls, so its plain address can serve as the factory below.
std::shared_ptr<encrypt::IChunkCryptoAlgorithm> aes128(const std::string& key)
{
    return std::make_shared<encrypt::AES128CryptoAlgorithm>(key);
}

// The cipher every password manager of the application works with. Not bound
// to the object: a manager may outlive it (a profile copy kept by a caller).
PasswordManager::CryptoFactory cryptoFactory()
{
    return &aes128;
}

} // namespace

// --- Creation, listing, deletion, password.

std::wstring Application::getDefaultProfileName()
{
    return coreres::CoreRes::translate(L"APP_DEFAULT_PROFILE_NAME");
}

// The profile is made in memory only; nothing is written until a store is asked to.
std::shared_ptr<Profile> Application::newDefaultProfile()
{
    auto profile = std::make_shared<Profile>(
        std::make_shared<TargetFactory>(), std::make_shared<options::FilterFactory>(), getDefaultProfileName(),
        std::make_shared<options::HostPropertiesFactory>(tools::FileSystemTools::getSystemDiskId()), nullptr,
        ProfileDao::defaultEdition());
    const std::shared_ptr<options::SyncRule> rule = profile->getConfig()->setSyncRule(options::FILE, options::LOCAL);
    // Whatever filters the new rule comes with are dropped, so that the extension filter added
    // next is the only one.
    rule->getFilters().clear();
    rule->addFilter(std::make_shared<options::IncludeExtensionFilter>(ProfileDao::kDefaultExtensions));
    return profile;
}

// The name plays no part in the key, so renaming a profile has no bearing on it.
encrypt::SecretBytes Application::generateMasterKey(const std::wstring&)
{
    return PasswordManager::generateMasterKey();
}

std::shared_ptr<encrypt::IChunkCryptoAlgorithm> Application::createCryptoAlgorithm(std::string key)
{
    return aes128(key);
}

// Works in two steps: the store creates the profile, then a recovery text, if given, is added by
// reading the profile back and updating it. False means the store declined the creation. An
// exception from the second step comes when the profile already exists.
bool Application::createProfile(const std::wstring& name, const std::wstring& password,
                                 const std::wstring& recovery)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<IProfileDao> store = requireStore();
    // Stays null for an empty password, which is how a profile without password protection is
    // created.
    std::shared_ptr<PasswordManager> manager;
    if (!password.empty())
        manager = std::make_shared<PasswordManager>(password, generateMasterKey(name), cryptoFactory());
    if (!store->create(name, manager))
        return false;
    if (!recovery.empty()) {
        const Profile created = store->read(name);
        // The profile copy is const but its info is reached through a pointer, so the change is
        // seen by the update that follows.
        created.getProfileInfo()->setRecovery(recovery);
        if (!store->update(created))
            throw std::runtime_error("Failed to save profile");
    }
    return true;
}

std::vector<std::wstring> Application::listProfiles() const
{
    return requireStore()->list();
}

bool Application::isOpenProfile(const std::wstring& name) const
{
    const std::wstring current = getCurrentProfileName();
    if (current.empty())
        return false;
    try {
        // Both names go through the same check before they are compared, so the comparison is made
        // on the checked form rather than on the text as typed.
        return tools::isEqual(ProfileDao::checkProfileName(name), ProfileDao::checkProfileName(current));
    } catch (const std::invalid_argument&) {
        return false; // a name no profile can have
    }
}

// Only queues the work and returns before anything is deleted. The action calls back into this
// object when it runs, so the object must still exist then.
void Application::deleteProfile(const std::wstring& name)
{
    const std::shared_ptr<IProfileDao> store = requireStore();
    // Whether the profile is open is decided when the deletion runs: a load
    // queued before it may open it meanwhile.
    auto action = std::make_shared<DeleteProfileAction>(name, store, getEventQueue(),
                                                        [this](const std::wstring& n) { return isOpenProfile(n); });
    action->addObserver(std::make_shared<DeleteProfileEndObserver>(getEventQueue(), nullptr));
    getActionQueue()->push(action);
}

// Takes the name and profile under the mutex, prepares and writes the changed profile without it,
// and swaps it in last. It can replace an existing password but not give one to a profile that has
// none: without an old manager there is no master key to carry over.
void Application::changeCurrentProfilePassword(const std::wstring& newPassword, const std::wstring& newRecovery)
{
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<IProfileDao> store = requireStore();
    std::wstring name;
    std::shared_ptr<Profile> current;
    {
        boost::mutex::scoped_lock lock(mutex_);
        name = currentProfileName_;
        current = currentProfile_;
    }
    if (name.empty())
        throw std::logic_error("No profile is open");
    const std::shared_ptr<PasswordManager> oldManager = current->getPasswordManager();
    if (!oldManager)
        throw std::logic_error("The profile has no password");
    // Same master key under a new user key: the backups stay readable.
    auto manager =
        std::make_shared<PasswordManager>(newPassword, oldManager->getDecryptedMasterKey(), cryptoFactory());
    // A copy is edited because the current profile may be in use elsewhere; it must show the old
    // recovery text until the new one has been written.
    auto info = std::make_shared<ProfileInfo>(*current->getProfileInfo());
    info->setRecovery(newRecovery);
    const Profile changed = current->withKeys(info, manager);
    if (!store->update(changed))
        throw std::runtime_error("The profile could not be written");
    // Made before the mutex is taken, so that the locked part is only a comparison of pointers and
    // an assignment. The comparison is by identity: even an equal profile installed in between
    // counts as another one.
    auto replacement = std::make_shared<Profile>(changed);
    boost::mutex::scoped_lock lock(mutex_);
    // A profile opened meanwhile keeps its own keys.
    if (currentProfile_ == current)
        currentProfile_ = replacement;
}

// --- Opening and loading.

Profile Application::getProfile(const std::wstring& name) const
{
    // Reads from the store, not from the profile in memory. An empty name stands for the default
    // profile.
    const std::shared_ptr<IProfileDao> store = requireStore();
    return store->read(name.empty() ? getDefaultProfileName() : name);
}

// The pointer is copied under the mutex, so the caller's profile stays alive even if another
// thread makes a different one current right after.
std::shared_ptr<Profile> Application::currentProfilePtr() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return currentProfile_;
}

Profile Application::getProfile() const
{
    // A profile must be held, since the pointer is dereferenced as it is. Log-off clears the name
    // but keeps this pointer.
    return *currentProfilePtr();
}

std::wstring Application::getCurrentProfileName() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return currentProfileName_;
}

std::shared_ptr<options::Options> Application::getOptions() const
{
    return currentProfilePtr()->getConfig();
}

// The profile is read here, on the caller's thread, but opened later by the queued action. Its
// observer then either makes the profile current and announces it, or reports the failure as an
// event. Returning normally therefore does not mean that the profile is open.
void Application::setCurrentProfile(const std::wstring& name, const std::wstring& password)
{
    QX_LOG_FUNCTION(log);
    requireStore();
    std::shared_ptr<PasswordManager> manager;
    // No master key is generated here, unlike in createProfile: backups already made depend on the
    // key the profile was created with.
    if (!password.empty())
        manager = std::make_shared<PasswordManager>(password, cryptoFactory());
    try {
        const Profile profile = getProfile(name);
        auto action = std::make_shared<LoadProfileAction>(profile, getXmlOptionsPath(getProfilePath(name)), manager);
        action->addObserver(std::make_shared<LoadProfileObserver>(
            [this](const Profile& loaded) {
                try {
                    // The flag marks a load, which lets the profile open even when writing it back
                    // fails with a file error.
                    makeCurrent(loaded, true);
                } catch (const tools::SerializableException& e) {
                    // "Options_File_Missing" follows and says nothing of
                    // the cause: this says it (a damaged catalogue with
                    // its path, a full device, ...).
                    getEventQueue()->push(std::make_shared<events::ExceptionEvent>(e));
                    // Passed on after the event is queued, so that whoever runs this callback also
                    // learns of the failure and does not go on to announce a loaded profile.
                    throw;
                } catch (const std::exception& e) {
                    getEventQueue()->push(std::make_shared<events::ExceptionEvent>(e));
                    throw;
                }
            },
            [this] {
                // The loaded event reads the current profile, so it relies on makeCurrent having
                // finished. The damage report follows it and concerns the catalogue just opened.
                sendProfileLoadedEvent();
                sendCatalogueDamageEvent();
            },
            [this](int status) { sendProfileLoadingErrorEvent(static_cast<LoadProfileEvent::Status>(status)); }));
        getActionQueue()->push(action);
    } catch (const ProfileVersionMismatchException& e) {
        // Reached only when the read above finds the mismatch. An exception raised later, while
        // the queued action runs, does not pass through this handler.
        log << e.what();
        sendProfileLoadingErrorEvent(LoadProfileEvent::VERSION_MISMATCH);
    }
}

void Application::sendProfileLoadingErrorEvent(const LoadProfileEvent::Status& status)
{
    const std::shared_ptr<events::IEvent> event = makeProfileLoadingErrorEvent(status);
    // No event is made for some statuses, and then nothing is queued.
    if (event)
        getEventQueue()->push(event);
}

void Application::sendProfileLoadedEvent()
{
    getEventQueue()->push(std::make_shared<ProfileLoadedEvent>(*currentProfilePtr()));
}

void Application::sendCatalogueDamageEvent()
{
    // The count can only be had from an SQL catalogue behind a decorator. A missing DAO or one of
    // another type gives null at one of the casts, and the method ends without a report.
    const auto decorator = std::dynamic_pointer_cast<filedao::CatalogDecorator>(getDao(L"SPFS"));
    const auto catalogue = decorator ? std::dynamic_pointer_cast<diskfiledao::SQLFileDriver>(
                                           decorator->getCatalogDriver())
                                     : nullptr;
    if (!catalogue || catalogue->unreachableFolderCount() <= 0)
        return;
    const long long count = catalogue->unreachableFolderCount();
    // The wording follows the count: 1 gives "1 folder does not reach its root", 3 gives "3
    // folders do not reach its root".
    getEventQueue()->push(std::make_shared<events::ExceptionEvent>(
        tools::DamageException("The catalogue is damaged: " + std::to_string(count) +
                                   (count == 1 ? " folder does" : " folders do") + " not reach its root",
                               "catalogue", "folders", platform::ErrorCodes::kBadFormat,
                               tools::widen(catalogue->getDatabasePath().string()))
            .withCount(count)));
}

void Application::updateCurrentProfile(const Profile& profile)
{
    QX_LOG_FUNCTION(log);
    setProfile(profile);
}

void Application::setProfile(const Profile& profile)
{
    // Not a load, so a profile that cannot be written is refused with an exception and the
    // previous one stays current.
    makeCurrent(profile, false);
}

// Runs in fixed stages: compare with the open profile, stop the runs affected, build DAOs and
// engine, write the profile, swap everything in under the mutex, then release the old objects and
// adjust online support and language. Runs stopped at the start are not started again if a later
// stage fails.
void Application::makeCurrent(const Profile& profile, bool loading)
{
    qx::dbg::Log log("setProfile");
    const std::shared_ptr<IProfileDao> store = requireStore();
    const std::wstring name = profile.getProfileName();
    std::wstring oldName;
    std::shared_ptr<Profile> old;
    {
        boost::mutex::scoped_lock lock(mutex_);
        oldName = currentProfileName_;
        old = currentProfile_;
    }
    ProfileDifferences differences;
    // With no profile open there is nothing to compare with, so both differences are assumed and
    // DAOs and engine are built. The test is on the name because log-off empties the DAOs yet
    // leaves the old profile pointer set.
    if (oldName.empty())
        differences.infoDiffers = differences.localBackupDiffers = true;
    else
        differences = old->compare(profile);
    if (differences.localBackupDiffers) {
        // These runs work on the DAOs and folders of the profile being left, so they are stopped
        // before the data path or any DAO changes.
        stopManualSync();
        stopLiveSync();
        stopSizeEstimator();
    }
    const bool rebuild = differences.infoDiffers || differences.localBackupDiffers;

    // Everything new is made first and swapped in only when all of it was
    // made and the profile written: a failure leaves the engine as it was.
    const std::wstring oldDataPath = getDataPath();
    std::shared_ptr<events::ExceptionEvent> unwritten;
    // Declared outside the try block so that they outlive the mutex lock inside it: the last
    // reference to a DAO or engine must not be dropped while the mutex is held.
    DaoMap replaced;
    std::vector<std::shared_ptr<dao::IDao>> unregistered;
    std::shared_ptr<engine::IEngine> oldEngine;
    try {
        const boost::filesystem::path profilePath = tools::narrowPath(store->getProfilePath(name));
        // The data path is two levels above the profile path: /disk/profiles/main gives /disk. It
        // has to be set before the engine is built, because buildSyncEngine reads it to decide on
        // flushing a removable drive.
        setDataPath(tools::widenPath(profilePath.parent_path().parent_path().string()));
        DaoMap daos;
        std::shared_ptr<engine::IEngine> engine;
        if (rebuild) {
            daos = buildDaoSet(profile, name);
            // Built over the new set, not the DAOs still held by the object. It throws if the
            // host, snapshot or device DAO is missing.
            engine = buildSyncEngine(daos, *profile.getConfig());
        }
        try {
            // A false result becomes a runtime_error, which the handler below does not catch, so
            // it ends even a load. Only a FileException is tolerated, and only while loading.
            if (!store->update(profile))
                throw std::runtime_error("The profile could not be written");
        } catch (const tools::FileException& e) {
            // Opening needs no space: a full or read-only device still opens
            // its profile as it was read, so that it can be restored from
            // and space freed; the write's failure is told on its own.
            if (!loading)
                throw;
            log << "the profile opens unwritten: " << e.what();
            unwritten = std::make_shared<events::ExceptionEvent>(e);
        }
        auto current = std::make_shared<Profile>(profile);
        boost::mutex::scoped_lock lock(mutex_);
        currentProfileName_ = name;
        // After the swap the local pointer holds the previous profile. It is declared before the
        // lock, so it is destroyed after the mutex is released; keep that order.
        current.swap(currentProfile_);
        if (rebuild) {
            for (auto& entry : daos) {
                // Indexing adds an empty entry for an id not held so far. Ids absent from the new
                // set keep the DAO they have.
                std::shared_ptr<dao::IDao>& held = daos_[entry.first];
                publishDao(held, entry.second, unregistered);
                // The old DAO is kept here before it is overwritten; otherwise the assignment
                // below could destroy it under the mutex.
                replaced[entry.first] = held;
                held = entry.second;
            }
            oldEngine = syncEngine_;
            syncEngine_ = engine;
        }
    } catch (const std::exception& e) {
        log << "the profile was not made current: " << e.what();
        // The data path is the one piece of state changed before the swap, so it is the only one
        // to put back.
        if (getDataPath() != oldDataPath) {
            try {
                setDataPath(oldDataPath);
            } catch (const std::exception& again) {
                // Only logged, so that the exception rethrown below is the original cause and not
                // this second failure.
                log << "the data path cannot be put back: " << again.what();
            }
        }
        throw;
    }
    // The replaced DAOs and engine go here, outside the lock.
    unregistered.clear();
    replaced.clear();
    oldEngine.reset();
    // Queued only now, when the profile really is current. Had a later step of the try block
    // failed, the caller would get that exception instead and this event would not be sent.
    if (unwritten)
        getEventQueue()->push(unwritten);

    // Asked before the trace line: the line holds the trace's lock.
    const std::wstring dataPath = getDataPath();
    const std::wstring profilePath = getProfilePath(name);
    log << "Application::setProfile getDataPath():<" << dataPath << ">  getProfilePath():<" << profilePath << ">";

    const ApplicationCapabilities capabilities = getCapabilities();
    if (capabilities.supportOnline) {
        const std::shared_ptr<online::OnlineAccount> account = profile.getProfileInfo()->getOnlineAccount();
        bool renew = false;
        {
            boost::mutex::scoped_lock lock(mutex_);
            // A profile without an account leaves the provider as it is. With provider 1 held and
            // an account of provider 2, the value becomes 2 and the factory is renewed; the next
            // call with provider 2 keeps it unless a reset was asked for.
            if (account && static_cast<online_provider_t>(account->getProviderID()) != capabilities_.provider) {
                capabilities_.provider = static_cast<online_provider_t>(account->getProviderID());
                renew = true;
            }
            if (!onlineFactory_ || resetOnlineFactory_)
                renew = true;
        }
        if (renew) {
            // Made without the mutex and installed under it. The reset flag is cleared together
            // with the installation, so a failure here leaves the request standing.
            const std::shared_ptr<online::IOnlineActionFactory> factory = newOnlineActionFactory();
            boost::mutex::scoped_lock lock(mutex_);
            onlineFactory_ = factory;
            resetOnlineFactory_ = false;
        }
    }

    // An empty language keeps the one in use. From the swap onwards nothing is undone, so an
    // exception here leaves the new profile current.
    const std::wstring language = tools::widen(profile.getConfig()->getGui()->getLanguage());
    if (!language.empty())
        coreres::CoreRes::setLanguage(language);
}

// --- Log-off.

void Application::logOffCurrentProfile()
{
    QX_LOG_FUNCTION(log);
    // Queued before the runs are stopped, so observers hear of the log-off ahead of events queued
    // by the stopping itself.
    getEventQueue()->push(std::make_shared<LogoffProfileBeginEvent>());
    stopManualSync();
    stopSizeEstimator();
    stopReadChildren();
    stopReadItems();
    stopLiveSync();
    stopRestore();
    DaoMap released;
    std::vector<std::shared_ptr<dao::IDao>> unregistered;
    std::shared_ptr<engine::IEngine> engine;
    std::shared_ptr<live::LiveSyncStarter> starter;
    std::shared_ptr<IProfileDao> store;
    {
        boost::mutex::scoped_lock lock(mutex_);
        for (auto& entry : daos_) {
            publishDao(entry.second, nullptr, unregistered);
            // The entry stays in the map with a null pointer, which is why users of the map test
            // the pointer as well as the key. The DAO itself moves out, to be destroyed after the
            // mutex is released.
            released[entry.first].swap(entry.second);
        }
        engine.swap(syncEngine_);
        // Only taken here and stopped further down: stopping joins the live worker, whose events
        // may have observers that need this mutex.
        starter.swap(liveSyncStarter_);
        // The empty name is what marks that no profile is open. The profile pointer is kept, so
        // getOptions still has something to read after a log-off.
        currentProfileName_.clear();
        store = profileDao_;
    }
    unregistered.clear();
    released.clear();
    engine.reset();
    // Started meanwhile by live backup's own restart on the main worker.
    if (starter)
        starter->stop();
    starter.reset();
    if (store)
        store->setDirty();
    // The loop above emptied every DAO entry, so the two for local files are made again for use
    // without a profile.
    createLocalDao(getLocalHostFileSystemDaoRoot());
    createLocalDao(getOnlineLocalHostFileSystemDaoRoot());
    // A running online backup is stopped; the log-off ends when it has.
    finishLogOffAfterOnlineBackups();
}

void Application::logOffFinished()
{
    // Closes the pair opened by the begin event, once the log-off is complete.
    getEventQueue()->push(std::make_shared<LogoffProfileEndEvent>());
}

// --- Migration.

void Application::migrateProfile(std::wstring optionsPath)
{
    // Has three outcomes. With no older file an empty default profile is created and the call
    // returns; with an unusable file the profile is created too, but the call throws; otherwise
    // the older options are loaded into the stored default profile, which becomes current.
    QX_LOG_FUNCTION(log);
    const std::wstring name = getDefaultProfileName();
    struct stat st;
    // Only ENOENT counts as having no file. Any other error, or a link whose target is gone, goes
    // on to the read, so that existing settings which cannot be reached are reported and not
    // silently replaced by defaults.
    if (::lstat(tools::narrowPath(optionsPath).c_str(), &st) != 0 && errno == ENOENT) {
        log << "the older layout has no options file";
        createProfile(name, L"", L"");
        return;
    }
    TiXmlDocument document;
    try {
        std::string bytes;
        tools::FileSystemTools::getFileContent(optionsPath, bytes);
        tools::TiXmlTools::parseText(document, bytes);
    } catch (const std::exception& e) {
        log << "the older options are not taken: " << e.what();
        // A cleared document has no root element, so a failed read or parse ends in the same
        // branch as a file with the wrong root.
        document.Clear();
    }
    TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (root == nullptr || (root->ValueStr() != "options" && root->ValueStr() != "profile")) {
        log << "the older options file holds no options";
        // The folders already moved into the default profile stay listed.
        createProfile(name, L"", L"");
        throw std::runtime_error("The settings of the older backup could not be read");
    }
    createProfile(name, L"", L"");
    // The stored default profile is the one the older options go into: its
    // file keeps its own identity and name, so the store writes over it.
    Profile migrated = getProfile(name);
    if (root->ValueStr() == "options") {
        TiXmlElement wrapper("profile");
        // TinyXML inserts a copy, so the document is left as it was. The options root becomes a
        // child of a profile element, the shape of the other accepted layout, and with no
        // profileinfo it brings no identity of its own.
        wrapper.InsertEndChild(*root);
        migrated.load(wrapper, false);
    } else {
        if (TiXmlElement* info = root->FirstChildElement("profileinfo")) {
            // The uid and login name of the stored profile replace the older ones before loading,
            // so the loaded data cannot turn the profile into a different one.
            info->SetAttribute("uid", tools::narrow(migrated.getProfileInfo()->getUID()));
            TiXmlElement* login = info->FirstChildElement("login");
            if (login == nullptr)
                login = info->InsertEndChild(TiXmlElement("login"))->ToElement();
            // When the login element was missing, this sets the attribute on the copy returned by
            // InsertEndChild; the temporary passed to it is not part of the tree.
            login->SetAttribute("name", tools::narrow(name));
        }
        migrated.load(*root, false);
    }
    // Writes the merged profile and makes it current in one step. As this is not a load, a failed
    // write is thrown to the caller.
    updateCurrentProfile(migrated);
}

} // namespace app
} // namespace qx
