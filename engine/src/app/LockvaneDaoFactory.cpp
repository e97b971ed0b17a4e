/*
 * Assembles the DAO list of a vault profile. createDao derives one cypher from the password
 * manager, hands it to both the vault's store and its catalogue driver, and wraps the store in the
 * decorator before anything is created through it. The variable `snapshot` therefore changes
 * meaning halfway: first the bare store, then the decorated vault. The vault folder and the
 * excluded paths go through whichever of the two ends up in the returned list.
 */
#include "app/LockvaneDaoFactory.h"

#include "app/Application.h"
#include "app/BackupDaoFactory.h"
#include "app/ChunkCypher.h"
#include "dao/ContentDigest.h"
#include "app/PasswordManager.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "diskfiledao/NullFileDao.h"
#include "diskfiledao/SQLFileDriver.h"
#include "drivers/IFileDriver.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "filedao/CatalogDecorator.h"
#include "filedao/CatalogFileOperator.h"
#include "filedao/IFileOperator.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "qj/LockvaneDeviceFileDao.h"
#include "tools/FileException.h"

#include <stdexcept>

namespace qx {
namespace app {

namespace {

// The lambda turns the key string the manager passes it into an AES-128 cipher; chunkCypher then
// adapts what the manager returns to the ICypher that the store and the catalogue take.
std::shared_ptr<qx::dao::ICypher> cypherOf(const PasswordManager& passwords)
{
    return chunkCypher(passwords.createMasterKeyCipher(
        [](const std::string& key) -> PasswordManager::CipherPtr {
            return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key);
        }));
}

} // namespace

std::list<std::shared_ptr<qx::dao::IDao>>
LockvaneDaoFactory::createDao(const qx::options::Options& options, const path& backupFolder,
                              const path& snapshotFolder, const path&, const std::list<path>& excludedPaths,
                              const path& profileFolder, std::shared_ptr<PasswordManager> passwordManager, bool,
                              const std::wstring& profileName) const
{
    QX_LOG_FUNCTION(log);
    // A null cypher selects the plain vault: the store gets no cypher and the catalogue branch is
    // skipped. A non-null one implies a password manager, which is why that branch dereferences
    // passwordManager without testing it.
    const std::shared_ptr<qx::dao::ICypher> cypher = passwordManager ? cypherOf(*passwordManager) : nullptr;
    const std::shared_ptr<const qx::options::SyncRule> rule =
        options.getSyncRule(qx::options::SyncRuleType::FILE, qx::options::SyncRuleLocation::LOCAL);

    auto host = std::make_shared<qx::diskfiledao::NullFileDao>(backupFolder, Application::getHostFileSystemDaoRoot(),
                                                               rule);
    host->setNonTargetablePaths(excludedPaths);
    auto device = std::make_shared<qx::diskfiledao::NullFileDao>(
        backupFolder, Application::getDeviceFileSystemDaoRoot(), rule);
    device->setNonTargetablePaths(excludedPaths);

    std::shared_ptr<qx::filedao::IFileDao> snapshot = std::make_shared<qx::qj::LockvaneDeviceFileDao>(
        snapshotFolder, path(), Application::getSnapshotFileSystemDaoRoot(), rule, cypher, 0);
    if (cypher) {
        const path catalogue =
            profileFolder / qx::coreres::CoreRes::getLocalizedPath(L"APP_SQL_CATALOG_PATH");
        // A vault is new only when it has no catalogue and no numbered
        // content: a catalogue gone, emptied or without its tables beside
        // contents is damage, refused before anything is written.
        const auto absent = qx::filedao::CatalogFileOperator::holdsNumberedContent(snapshotFolder)
                                ? qx::diskfiledao::SQLFileDriver::Absent::Refuse
                                : qx::diskfiledao::SQLFileDriver::Absent::Create;
        auto catalogueDriver = std::make_shared<qx::diskfiledao::SQLFileDriver>(
            catalogue, profileFolder, cypher, BackupDaoFactory::contentDigestOf(*passwordManager), absent);
        // Taken from the bare store, before `snapshot` is reassigned below; afterwards getOperator
        // would be asked of the decorator instead.
        const auto physical = std::dynamic_pointer_cast<qx::drivers::IFileDriver>(snapshot->getOperator()->getDriver());
        if (!physical)
            throw std::logic_error("The vault's store has no file driver");
        // The arguments are evaluated before the assignment, so the decorator receives the bare
        // store and then takes its place.
        snapshot = std::make_shared<qx::filedao::CatalogDecorator>(
            snapshot, physical, catalogueDriver,
            profileFolder / qx::coreres::CoreRes::getLocalizedPath(L"APP_SNAPSHOT_PATH"), profileFolder / ".tmp");
    }
    // Must come after the decoration, so that in an enciphered vault the folder is made through
    // the catalogue and not directly in the store.
    createVaultFolder(snapshot, snapshotFolder, profileName);
    snapshot->setNonTargetablePaths(excludedPaths);
    return {host, device, snapshot};
}

void LockvaneDaoFactory::createVaultFolder(std::shared_ptr<qx::filedao::IFileDao> dao, const path& snapshotFolder,
                                           const std::wstring& profileName) const
{
    QX_LOG_FUNCTION(log);
    const path folder = snapshotFolder / profileName;
    try {
        dao->makeBoFromFolder(folder, dao->getItem(std::string()));
        const auto op = std::dynamic_pointer_cast<qx::filedao::IFileOperator>(dao->getOperator());
        if (!op)
            throw std::logic_error("The vault has no file operator");
        op->createFolder(path(), folder);
    } catch (const std::exception& e) {
        // It exists already when the profile is opened again.
        const auto* file = dynamic_cast<const qx::tools::FileException*>(&e);
        // Any standard exception ends here; one that is not a FileException, such as the
        // logic_error above, is logged with code -1. Since nothing is rethrown, createDao still
        // returns its list.
        log << "vault folder not made: code " << (file ? file->getErrorCode() : -1);
    }
}

} // namespace app
} // namespace qx
