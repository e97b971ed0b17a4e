/*
 * Builds the engine's application object, brings it up and takes it down again. getInstance
 * constructs it with its workers already running, start sets up paths, store, local DAOs and the
 * device watch, and the main worker finishes the start by running the migration, whose end calls
 * sendStartedEvent. start therefore returns before the engine is necessarily usable. Profile,
 * store, capabilities and online factory are shared between threads under mutex_, so the code here
 * builds a replacement first and takes the mutex just to swap it in. Teardown runs through
 * shutdown, which does its work once, whether dispose or the destructor calls it first.
 */
#include "app/Application.h"

#include "actions/ActionQueue.h"
#include "actions/ActionThread.h"
#include "app/DaoRegistry.h"
#include "app/EngineStartedEvent.h"
#include "app/EngineStartingEvent.h"
#include "app/EventsObserver.h"
#include "app/IProfileDao.h"
#include "app/InternetConnectionStatusAction.h"
#include "app/MigrationAction.h"
#include "app/MigrationFinishedObserver.h"
#include "app/PathProvider.h"
#include "app/ProfileDao.h"
#include "app/ProfileDaoFactory.h"
#include "app/TargetFactory.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "drivers/TransactionManager.h"
#include "events/EventQueue.h"
#include "live/LiveSupport.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "orbeli/OrbeliActionFactory.h"
#include "system/SystemEventsListener.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>

namespace qx {
namespace app {

namespace {

boost::mutex s_instanceMutex; // guards s_instance
std::unique_ptr<Application> s_instance;

// The comparison is exact: a text such as "TRUE" or "1" counts as no vault.
bool isVault()
{
    return coreres::CoreRes::translate(L"IS_VAULT") == L"true";
}

} // namespace

// --- The instance.

namespace {

// A host may end (exit, or dlclose of the library) without tearing the
// engine down. The instance is then shut down by this guard, made just after
// the first instance and so destroyed before the process-wide state that
// instance's construction made (texts, meta tags, trace): left to
// s_instance's own destructor, the shutdown ran after that state was gone.
struct DisposeAtEnd {
    ~DisposeAtEnd() { Application::dispose(); }
};

} // namespace

Application& Application::getInstance()
{
    // Held through the whole construction, and the mutex is not recursive: nothing the constructor
    // runs or waits for may call getInstance, asInstance or dispose, or it would block for good.
    boost::mutex::scoped_lock lock(s_instanceMutex);
    if (!s_instance) {
        s_instance.reset(new Application());
        // Made once per process, yet it also covers an instance made after an earlier dispose,
        // because its destructor disposes of whichever instance is held at the end. When the
        // constructor throws, this line is not reached and the next call tries again.
        static DisposeAtEnd disposeAtEnd;
    }
    return *s_instance;
}

// Unlike getInstance this makes nothing. It already answers false while dispose is still draining
// the workers, since the pointer is taken out first.
bool Application::asInstance()
{
    boost::mutex::scoped_lock lock(s_instanceMutex);
    return s_instance != nullptr;
}

void Application::dispose()
{
    std::unique_ptr<Application> gone;
    {
        // Swapping under the lock gives the object to exactly one caller; a second dispose finds
        // nothing and returns. From here on getInstance would make a new object, so work that is
        // still draining must ask asInstance instead.
        boost::mutex::scoped_lock lock(s_instanceMutex);
        gone.swap(s_instance);
    }
    // Shut down outside the lock: its workers may still ask for the instance
    // (asInstance) while they finish.
    if (gone)
        gone->shutdown();
    // The destructor calls shutdown again, which returns at once because the workers are finished.
    gone.reset();
}

const dao::DaoId& Application::getOnlineDaoRoot()
{
    // Made on the first call, so the identifier does not depend on the initialisation order of
    // other files' statics, and the reference stays valid after the call. The five functions below
    // work the same way.
    static const dao::DaoId id(L"OSRFS");
    return id;
}

const dao::DaoId& Application::getOnlineLocalHostFileSystemDaoRoot()
{
    static const dao::DaoId id(L"OLHOSTPFS");
    return id;
}

const dao::DaoId& Application::getSnapshotFileSystemDaoRoot()
{
    static const dao::DaoId id(L"SPFS");
    return id;
}

const dao::DaoId& Application::getDeviceFileSystemDaoRoot()
{
    static const dao::DaoId id(L"DPFS");
    return id;
}

const dao::DaoId& Application::getHostFileSystemDaoRoot()
{
    static const dao::DaoId id(L"HPFS");
    return id;
}

const dao::DaoId& Application::getLocalHostFileSystemDaoRoot()
{
    static const dao::DaoId id(L"LHOSTPFS");
    return id;
}

// --- Construction and destruction.

Application::Application()
    : capabilities_(ENGINE_MODE_BACKUP, live::isLiveSupported(), true)
{
    currentProfile_ = newDefaultProfile();
    netActionQueue_ = std::make_shared<actions::ActionQueue>();
    onlineActionQueue_ = std::make_shared<actions::ActionQueue>();
    netActionThread_ = std::make_shared<actions::ActionThread>(getEventQueue(), netActionQueue_);
    onlineActionThread_ = std::make_shared<actions::ActionThread>(getEventQueue(), onlineActionQueue_);
    netActionThread_->run();
    onlineActionThread_->run();
    try {
        // Volume messages are registered by start; the listener only listens.
        systemEventsListener_ = std::make_shared<system::SystemEventsListener>();
        registerForceBackupMessage();
        // The vault's options start with a FILE/LOCAL rule whose target collection is emptied just
        // below, so none of the default targets remain in it.
        vaultOptions_ = std::make_shared<options::Options>(
            std::make_shared<TargetFactory>(), std::make_shared<options::FilterFactory>(),
            std::make_shared<options::HostPropertiesFactory>(tools::FileSystemTools::getSystemDiskId()),
            ProfileDao::defaultEdition());
        vaultOptions_->setSyncRule(options::FILE, options::LOCAL)->getTargetCollection()->clear();
        // Every backup's end (manual, or live backup's first run) reports the
        // profile's last backup, on the thread that pushed it.
        getEventQueue()->addObserver(std::make_shared<EventsObserver>("sync_end", [this] {
            // The failure is traced here so that it does not travel back into the thread that
            // pushed "sync_end".
            try {
                updateProfileBackupDate();
            } catch (const std::exception& e) {
                QX_LOG_FUNCTION(log);
                log << "the last backup is not reported: " << e.what();
            }
        }));
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the workers
        // started above have to be ended and joined here.
        finishWorkers();
        throw;
    }
}

// The order matters: the workers are joined before the DAOs they may use leave the registry, and
// the transactions are closed last.
Application::~Application()
{
    shutdown();
    // The DAOs of this object leave the process-wide registry with it.
    for (const auto& entry : getDaos())
        DaoRegistry::getInstance().unregisterSame(entry.second);
    drivers::TransactionManager::getInstance()->closeAll();
}

void Application::shutdown()
{
    QX_LOG_FUNCTION(log);
    if (workersFinished_)
        return;
    // A failing stop is traced and the teardown goes on, because the workers must still be joined
    // before the members they use are destroyed.
    try {
        Application::stop();
    } catch (const std::exception& e) {
        log << "stop failed: " << e.what();
    }
    endDeviceWatch();
    systemEventsListener_.reset();
    finishWorkers();
    // The workers may have ended one more backup while they finished.
    stopSizing(true);
}

void Application::finishWorkers()
{
    if (workersFinished_)
        return;
    // Set before the work, so that a later call neither sends a second end marker nor joins again.
    workersFinished_ = true;
    // Each worker runs what was queued before its end marker; the three are
    // asked first so that they drain side by side.
    netActionThread_->finish();
    onlineActionThread_->finish();
    finishMainWorker();
    netActionThread_->join();
    onlineActionThread_->join();
}

// --- Start and stop.

void Application::start(const std::wstring& dataPath, const std::wstring& productId,
                        const std::wstring& productVersion)
{
    QX_LOG_FUNCTION(log);
    const std::wstring branding = coreres::CoreRes::getBranding();
    getEventQueue()->push(std::make_shared<EngineStartingEvent>());
    {
        // Made before the lock is taken, which then covers just the pointer's assignment.
        const std::shared_ptr<Profile> fresh = newDefaultProfile();
        boost::mutex::scoped_lock lock(mutex_);
        currentProfile_ = fresh;
    }
    ApplicationCapabilities capabilities = getCapabilities();
    // One branding brings its own provider and one other switches the online service off. In both
    // that case and the remaining ones the provider already held is kept, so a restart does not
    // reset it.
    if (branding == L"TALVOR") {
        capabilities.provider = ONLINE_PROVIDER_TALVOR;
        capabilities.supportOnline = true;
    } else {
        capabilities.supportOnline = branding != L"CUBEFORGE";
    }
    setCapabilites(capabilities);

    // Without the flag, each restart would add another listener. The listener looks the store up
    // at every call because start replaces it, and tests it because a first start has none until
    // further down.
    if (!storeListenerRegistered_) {
        // One listener for the life of the object: it moves whichever store
        // is current along with the data path.
        getPathProvider()->registerListener([this](const std::wstring& applicationPath) {
            const std::shared_ptr<IProfileDao> store = getProfileDao();
            if (store)
                store->setPath(applicationPath);
        });
        storeListenerRegistered_ = true;
    }
    AbstractApplication::start(dataPath, productId, productVersion);
    const std::wstring applicationPath = getApplicationPath();
    if (!boost::filesystem::exists(tools::narrowPath(applicationPath)))
        tools::FileSystemTools::create_directories(applicationPath);

    // The editions differ here in the target factory alone; the store is then created the same way
    // for both.
    std::shared_ptr<options::ITargetFactory> targetFactory;
    if (isVault())
        targetFactory = std::make_shared<options::EmptyTargetfactory>();
    else
        targetFactory = std::make_shared<TargetFactory>();
    const std::shared_ptr<IProfileDao> store = ProfileDaoFactory::createProfileDao(
        applicationPath, targetFactory, std::make_shared<options::FilterFactory>(),
        std::make_shared<options::HostPropertiesFactory>(tools::FileSystemTools::getSystemDiskId()));
    {
        boost::mutex::scoped_lock lock(mutex_);
        profileDao_ = store;
    }

    createLocalDao(getLocalHostFileSystemDaoRoot());
    createLocalDao(getOnlineLocalHostFileSystemDaoRoot());
    // Finds the drive and keeps its serial before the watch begins, since checkIfDeviceIsConnected
    // looks for a drive with that serial.
    findDataPathDrive();
    startDeviceWatch(getDataPath());

    onlineActionQueue_->push(std::make_shared<InternetConnectionStatusAction>(getEventQueue()));

    const std::wstring defaultName = getDefaultProfileName();
    // With application path "/a" and default name "N" this is "/a/N"; the revisions and backup
    // folders handed to the migration are then "/a/N/" followed by their localized names.
    const std::wstring defaultFolder = PathProvider::completeAndNormalize(applicationPath + L"/" + defaultName);
    const auto localized = [](const wchar_t* key) {
        return tools::widenPath(coreres::CoreRes::getLocalizedPath(key).string());
    };
    auto migration = std::make_shared<MigrationAction>(
        getEventQueue(), getDataPath(), defaultFolder + L"/" + localized(L"APP_REVISIONS_PATH"), applicationPath,
        defaultFolder, defaultFolder + L"/" + localized(L"APP_BACKUP_PATH"), defaultName,
        [this](const std::wstring& optionsPath) { migrateProfile(optionsPath); });
    // Added before the push: the main worker may run the action as soon as it is queued, and an
    // end without this observer would leave the engine unusable. Capturing this is sound because
    // the workers are joined before the object's members go.
    migration->addObserver(std::make_shared<MigrationFinishedObserver>([this] { sendStartedEvent(); }));
    getActionQueue()->push(migration);
}

// The queues and their workers are left running, which is what lets start be called again on the
// same object.
void Application::stop()
{
    QX_LOG_FUNCTION(log);
    AbstractApplication::stop();
    stopDeviceWatch();
    stopOnlineSync();
    stopSizeEstimator();
    stopReadChildren();
    stopReadItems();
    stopManualSync();
    stopLiveSync();
    stopRestore();
    stopUploadDroppedItems();
    stopDroppedItemsAction();
    // Not for good, so backups after a later start can still be sized; shutdown passes true
    // instead.
    stopSizing(false);
    const std::shared_ptr<Profile> fresh = newDefaultProfile();
    boost::mutex::scoped_lock lock(mutex_);
    currentProfile_ = fresh;
}

void Application::setDataPath(const std::wstring& dataPath)
{
    getPathProvider()->reInitDataPath(dataPath);
    // The remembered serial belongs to the old path's drive and has to be found again for the new
    // one.
    findDataPathDrive();
}

bool Application::isDataPathProvided() const
{
    return !getDataPath().empty();
}

void Application::sendStartedEvent()
{
    // Set before the push, so that whoever receives "engine_started" already finds the engine
    // usable.
    setUsable(true);
    getEventQueue()->push(std::make_shared<EngineStartedEvent>(getApplicationPath()));
}

// --- Capabilities and the online factory.

ApplicationCapabilities Application::getCapabilities() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return capabilities_;
}

// Replaces the whole structure; to change one field, take a copy from getCapabilities, alter it
// and pass it back, as start does.
void Application::setCapabilites(const ApplicationCapabilities& capabilities)
{
    boost::mutex::scoped_lock lock(mutex_);
    capabilities_ = capabilities;
}

void Application::setOnlineProvider(online_provider_t provider)
{
    {
        // First step under the lock: the same provider changes nothing, and without a factory the
        // choice is merely remembered. The new factory is built between the two locks, so mutex_
        // is not held during that work.
        boost::mutex::scoped_lock lock(mutex_);
        if (capabilities_.provider == provider)
            return;
        capabilities_.provider = provider;
        if (!onlineFactory_)
            return;
    }
    const std::shared_ptr<online::IOnlineActionFactory> factory = newOnlineActionFactory();
    boost::mutex::scoped_lock lock(mutex_);
    onlineFactory_ = factory;
}

std::shared_ptr<online::IOnlineActionFactory> Application::newOnlineActionFactory() const
{
    return std::make_shared<orbeli::OrbeliActionFactory>(getEventQueue(), onlineActionQueue_,
                                                         tools::narrow(coreres::CoreRes::translate(L"ORBELI_PARTNER_ID")),
                                                         tools::narrow(getProductId()));
}

void Application::resetOnlineActionFactory()
{
    // Only notes the wish; the factory in use stays until checkResetOnlineFactory is called.
    resetOnlineFactory_ = true;
}

void Application::checkResetOnlineFactory()
{
    // Reading and clearing in one atomic step lets a single caller do the renewal, and a request
    // arriving while the factory is being built stays noted for the next check. Unlike
    // setOnlineProvider, this makes a factory even when none was held.
    if (!resetOnlineFactory_.exchange(false))
        return;
    const std::shared_ptr<online::IOnlineActionFactory> factory = newOnlineActionFactory();
    boost::mutex::scoped_lock lock(mutex_);
    onlineFactory_ = factory;
}

std::shared_ptr<actions::ActionQueue> Application::getNetActionQueue() const
{
    // Read without mutex_, as the constructor sets the pointer before the instance is handed out.
    return netActionQueue_;
}

std::shared_ptr<actions::ActionQueue> Application::getOnlineActionQueue() const
{
    return onlineActionQueue_;
}

} // namespace app
} // namespace qx
