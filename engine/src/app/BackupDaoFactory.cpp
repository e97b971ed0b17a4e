/*
 * Builds the three DAOs of a backup profile around one shared local file rule and one list of
 * excluded paths. Whether a password manager is given decides the snapshot's form: without one the
 * mirror itself is returned, with one the mirror is wrapped in a catalogue that works under the
 * same cipher. Control runs from createDao through the cipher's construction to catalogueSnapshot,
 * and an exception on the way leaves the caller without a list.
 */
#include "app/BackupDaoFactory.h"

#include "app/ChunkCypher.h"
#include "app/PasswordManager.h"
#include "coreres/CoreRes.h"
#include "dao/ContentDigest.h"
#include "dao/IDao.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/NullFileDao.h"
#include "diskfiledao/SQLFileDriver.h"
#include "drivers/IFileDriver.h"
#include "filedao/CatalogDecorator.h"
#include "filedao/CatalogFileOperator.h"
#include "filedao/IFileOperator.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "encrypt/IChunkCryptoAlgorithm.h"
#include "options/Engine.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "tools/Strings.h"

#include <stdexcept>

namespace qx {
namespace app {

namespace {

std::shared_ptr<dao::ICypher> masterKeyCypher(const PasswordManager& manager)
{
    // The manager makes the key and calls the lambda to turn it into an AES cipher; chunkCypher
    // then adapts that cipher to the interface the data layer takes.
    return chunkCypher(manager.createMasterKeyCipher(
        [](const std::string& key) { return std::make_shared<encrypt::AES128CryptoAlgorithm>(key); }));
}

} // namespace

BackupDaoFactory::~BackupDaoFactory() = default;

std::list<std::shared_ptr<dao::IDao>>
BackupDaoFactory::createDao(const options::Options& options, const path& backupFolder, const path& snapshotFolder,
                            const path& revisionsFolder, const std::list<path>& excludedPaths,
                            const path& profileFolder, std::shared_ptr<PasswordManager> passwordManager,
                            bool fileVerification, const std::wstring&) const
{
    // Stays null without a password manager, and that null later selects the plain mirror.
    std::shared_ptr<dao::ICypher> cypher;
    if (passwordManager)
        cypher = masterKeyCypher(*passwordManager);

    const std::shared_ptr<const options::SyncRule> rule = options.getSyncRule(options::FILE, options::LOCAL);
    if (!rule)
        throw std::invalid_argument("The profile has no local file rule");
    const std::list<path>& excluded = excludedPaths;

    auto host = std::make_shared<diskfiledao::HostFileDao>(dao::DaoId(L"HPFS"), rule, false, false);
    host->setNonTargetablePaths(excluded);

    auto device =
        std::make_shared<diskfiledao::NullFileDao>(backupFolder, dao::DaoId(L"DPFS"), rule);
    device->setNonTargetablePaths(excluded);

    // Held under its concrete type because catalogueSnapshot needs the mirror's root path and
    // operator, which it reads through that type.
    auto mirror = std::make_shared<diskfiledao::VersionnedDeviceFileDao>(
        snapshotFolder, revisionsFolder, dao::DaoId(L"SPFS"), rule,
        fileVerification, cypher, options.getEngine()->getNbRevisionToKeep());
    std::shared_ptr<dao::IDao> snapshot = mirror;
    // A cipher exists only if passwordManager was set, so dereferencing the manager here cannot
    // meet null.
    if (cypher)
        snapshot = catalogueSnapshot(mirror, cypher, profileFolder, contentDigestOf(*passwordManager));
    // Set on the outermost entry: with a catalogue the decorator receives the exclusions,
    // otherwise the mirror does. The cast is needed because snapshot is held as a plain IDao.
    if (auto fileDao = std::dynamic_pointer_cast<filedao::IFileDao>(snapshot))
        fileDao->setNonTargetablePaths(excluded);

    return {host, device, snapshot};
}

std::shared_ptr<dao::IDao>
BackupDaoFactory::catalogueSnapshot(const std::shared_ptr<diskfiledao::VersionnedDeviceFileDao>& snapshot,
                                    const std::shared_ptr<dao::ICypher>& cypher, const path& profileFolder,
                                    std::shared_ptr<const dao::ContentDigest> digest)
{
    // A catalogue is made only for a backup that holds no content yet: one
    // gone beside the contents it named is damage, never made anew.
    const auto absent = filedao::CatalogFileOperator::holdsNumberedContent(snapshot->getRootPath())
                            ? diskfiledao::SQLFileDriver::Absent::Refuse
                            : diskfiledao::SQLFileDriver::Absent::Create;
    auto catalogue = std::make_shared<diskfiledao::SQLFileDriver>(
        profileFolder / coreres::CoreRes::getLocalizedPath(L"APP_SQL_CATALOG_PATH"), profileFolder, cypher,
        std::move(digest), absent);
    // Taken from the mirror's own operator, so that decorator and mirror share one driver object
    // for the physical files.
    const auto physical = std::dynamic_pointer_cast<drivers::IFileDriver>(snapshot->getOperator()->getDriver());
    if (!physical)
        throw std::logic_error("The snapshot has no file driver");
    return std::make_shared<filedao::CatalogDecorator>(
        snapshot, physical, catalogue, profileFolder / coreres::CoreRes::getLocalizedPath(L"APP_SNAPSHOT_PATH"),
        profileFolder / ".tmp");
}

std::shared_ptr<const dao::ContentDigest> BackupDaoFactory::contentDigestOf(const PasswordManager& manager)
{
    // The digest gets a key of its own derivation instead of the one the content cipher is built
    // with.
    return std::make_shared<const dao::ContentDigest>(manager.deriveContentDigestKey());
}

} // namespace app
} // namespace qx
