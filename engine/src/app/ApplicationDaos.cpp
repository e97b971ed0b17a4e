// The DAO set of the current profile and the paths of its folders.

#include "app/Application.h"

#include "app/BackupDaoFactory.h"
#include "app/DaoRegistry.h"
#include "app/IProfileDao.h"
#include "app/LockvaneDaoFactory.h"
#include "app/PathProvider.h"
#include "app/ProfileDao.h"
#include "app/ProfileInfo.h"
#include "coreres/CoreRes.h"
#include "dao/IDao.h"
#include "diskfiledao/LocalHostFileDao.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace app {

namespace {

// The resources give a narrow path; it is widened here because the path helpers below work on
// std::wstring.
std::wstring localized(const wchar_t* key)
{
    return tools::widenPath(coreres::CoreRes::getLocalizedPath(key).string());
}

// Folder L"/a/Work" and relative L"Backup" are joined as L"/a/Work/Backup" before normalising.
std::wstring below(const std::wstring& folder, const std::wstring& relative)
{
    return PathProvider::completeAndNormalize(folder + L"/" + relative);
}

} // namespace

// Returns a copy taken under the mutex, so the caller's store stays alive even if the member is
// replaced meanwhile.
std::shared_ptr<IProfileDao> Application::getProfileDao() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return profileDao_;
}

// Takes mutex_ through getProfileDao, so it must not be called with that mutex held: boost::mutex
// is not recursive.
std::shared_ptr<IProfileDao> Application::requireStore() const
{
    const std::shared_ptr<IProfileDao> store = getProfileDao();
    if (!store)
        throw std::runtime_error("call start before");
    return store;
}

std::shared_ptr<IDaoFactory> Application::newDaoFactory() const
{
    // Only the exact text "true" selects the Lockvane factory; any other translation falls through
    // to the backup one.
    if (coreres::CoreRes::translate(L"IS_VAULT") == L"true")
        return std::make_shared<LockvaneDaoFactory>();
    return std::make_shared<BackupDaoFactory>();
}

// Builds the set without registering or storing anything, so a throw here leaves daos_ and the
// registry as they were. It locks mutex_ by way of requireStore, so callers must not hold it.
Application::DaoMap Application::buildDaoSet(const Profile& profile, const std::wstring& name) const
{
    const std::shared_ptr<IProfileDao> store = requireStore();
    const std::shared_ptr<PasswordManager> manager = profile.getPasswordManager();
    // Without its keys an enciphered profile's backup would be written in
    // the clear beside the enciphered one.
    if (profile.getProfileInfo()->getDoCrypt() && !manager)
        throw std::logic_error("The profile is enciphered and was not opened with its password");
    const std::shared_ptr<options::Options> options = profile.getConfig();
    const std::wstring folder = store->getProfilePath(name);
    const auto asPath = [](const std::wstring& p) { return boost::filesystem::path(tools::narrowPath(p)); };
    std::list<boost::filesystem::path> excluded;
    for (const std::wstring& p : excludedPathsFor(name))
        excluded.push_back(asPath(p));
    const std::list<std::shared_ptr<dao::IDao>> built = newDaoFactory()->createDao(
        *options, asPath(below(folder, localized(L"APP_BACKUP_PATH"))),
        asPath(below(folder, localized(L"APP_SNAPSHOT_PATH"))),
        asPath(below(folder, localized(L"APP_REVISIONS_PATH"))), excluded, asPath(folder), manager,
        options->getEngine()->getFileVerification(), name);
    DaoMap daos;
    for (const std::shared_ptr<dao::IDao>& dao : built) {
        if (!dao)
            throw std::logic_error("The DAO factory made an empty DAO");
        // Keyed by root id: if the factory made two DAOs with the same id, the later one would
        // replace the earlier.
        daos[dao->getRootId()] = dao;
    }
    return daos;
}

// Called with mutex_ held, so that the registry and the map change together. Whatever the registry
// hands back goes into `dropped`, which the caller declares before its lock so that destruction
// happens after unlocking. A null `now` only unregisters; when both are the same DAO it is not
// unregistered first.
void Application::publishDao(const std::shared_ptr<dao::IDao>& previous, const std::shared_ptr<dao::IDao>& now,
                             std::vector<std::shared_ptr<dao::IDao>>& dropped)
{
    DaoRegistry& registry = DaoRegistry::getInstance();
    if (previous && previous != now)
        dropped.push_back(registry.unregisterSame(previous));
    if (now)
        dropped.push_back(registry.registerDao(now));
}

void Application::createDaos()
{
    const std::wstring name = getCurrentProfileName();
    if (name.empty())
        throw std::logic_error("No profile is open");
    // Built before the lock is taken, since buildDaoSet locks mutex_ itself.
    DaoMap built = buildDaoSet(getProfile(), name);
    std::vector<std::shared_ptr<dao::IDao>> dropped; // released after the lock
    boost::mutex::scoped_lock lock(mutex_);
    for (auto& entry : built) {
        // A new id gets an empty slot here, which publishDao takes as having no predecessor. Ids
        // held earlier but absent from the new set stay in the map.
        std::shared_ptr<dao::IDao>& held = daos_[entry.first];
        publishDao(held, entry.second, dropped);
        held.swap(entry.second); // the old one goes with `built`, after the lock
    }
}

void Application::createLocalDao(const dao::DaoId& daoId)
{
    if (daoId == getLocalHostFileSystemDaoRoot() || daoId == getOnlineLocalHostFileSystemDaoRoot()) {
        auto dao = std::make_shared<diskfiledao::LocalHostFileDao>(daoId);
        std::list<boost::filesystem::path> excluded;
        for (const std::wstring& p : getExcludedPaths())
            excluded.push_back(tools::narrowPath(p));
        // Set before addDao publishes the DAO, so nobody can fetch it without its exclusions.
        dao->setNonTargetablePaths(excluded);
        addDao(dao);
    }
    // "OSRFS" is the online factory's DAO, which the online client provides.
}

// Makes a fresh instance that replaces the held one through addDao; code still holding the old
// pointer keeps the old exclusions.
void Application::reloadLocalDao(const dao::DaoId& daoId)
{
    createLocalDao(daoId);
}

void Application::addDao(std::shared_ptr<dao::IDao> dao)
{
    if (!dao)
        throw std::invalid_argument("Application::addDao: no DAO");
    const dao::DaoId id = dao->getRootId();
    std::vector<std::shared_ptr<dao::IDao>> dropped; // released after the lock
    boost::mutex::scoped_lock lock(mutex_);
    std::shared_ptr<dao::IDao>& held = daos_[id];
    publishDao(held, dao, dropped);
    // Leaves the replaced DAO in the by-value parameter, which outlives the lock.
    held.swap(dao);
}

// Gives an empty pointer for an unknown id, and also for a known one after releaseProfileFiles,
// which empties the slots but keeps their keys.
std::shared_ptr<dao::IDao> Application::getDao(dao::DaoId daoId) const
{
    boost::mutex::scoped_lock lock(mutex_);
    const auto found = daos_.find(daoId);
    return found == daos_.end() ? std::shared_ptr<dao::IDao>() : found->second;
}

// A snapshot of the map sharing the same DAOs. Its values can be null for the same reason as in
// getDao, so check each before use.
Application::DaoMap Application::getDaos() const
{
    boost::mutex::scoped_lock lock(mutex_);
    return daos_;
}

// --- Paths.

std::wstring Application::getProfilePath(const std::wstring& name) const
{
    // An empty name stands for the current profile; it throws only if none is open either.
    std::wstring chosen = name.empty() ? getCurrentProfileName() : name;
    if (chosen.empty())
        throw std::invalid_argument("Bad profile name");
    chosen = ProfileDao::checkProfileName(chosen);
    return below(getApplicationPath(), chosen);
}

std::wstring Application::profileFolder(const std::wstring& name, const std::wstring& relative) const
{
    return below(getProfilePath(name), relative);
}

std::wstring Application::getBackupPath() const
{
    return profileFolder(L"", localized(L"APP_BACKUP_PATH"));
}

std::wstring Application::getSnapshotPath() const
{
    return profileFolder(L"", localized(L"APP_SNAPSHOT_PATH"));
}

std::wstring Application::getRevisionsPath() const
{
    return profileFolder(L"", localized(L"APP_REVISIONS_PATH"));
}

// An empty folder means the current profile's, so that case throws when no profile is open.
std::wstring Application::getXmlOptionsPath(const std::wstring& folder) const
{
    if (folder.empty())
        return profileFolder(L"", getXmlOptionsRelativePath());
    return below(folder, getXmlOptionsRelativePath());
}

std::wstring Application::getXmlOptionsRelativePath()
{
    // Looked up once, on the first call, and kept for the life of the process, unlike the backup,
    // snapshot and revisions paths, which are looked up on each call.
    static const std::wstring relative = localized(L"APP_OPTIONS_PATH");
    return relative;
}

// The whole application folder and the profile's backup folder. With an empty name and no open
// profile, profileFolder throws.
std::list<std::wstring> Application::excludedPathsFor(const std::wstring& name) const
{
    return {PathProvider::completeAndNormalize(getApplicationPath()),
            profileFolder(name, localized(L"APP_BACKUP_PATH"))};
}

std::list<std::wstring> Application::getExcludedPaths() const
{
    const std::wstring name = getCurrentProfileName();
    // Without a profile there is no backup folder to name, and excludedPathsFor would throw; this
    // lets createLocalDao work before a profile is open.
    if (name.empty())
        return {PathProvider::completeAndNormalize(getApplicationPath())};
    return excludedPathsFor(name);
}

} // namespace app
} // namespace qx
