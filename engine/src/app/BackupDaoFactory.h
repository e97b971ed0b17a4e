#pragma once
// The DAO set of a backup profile:
// - "HPFS": the computer (HostFileDao) over the options' local file rule,
//   without MD5 and digest;
// - "DPFS": a DAO without items (NullFileDao) on the backup path;
// - "SPFS": the snapshot, the revision-keeping mirror
//   (VersionnedDeviceFileDao) on the snapshot and revisions paths, with the
//   file-verification switch and the options' number of revisions to keep.
//   For a profile with a password manager its contents are enciphered under
//   the profile's master key (AES-128 keyed with the master key's first 16
//   characters, PasswordManager::createMasterKeyCipher) and its names live
//   in the catalogue "database.db" (value of "APP_SQL_CATALOG_PATH") of the
//   profile folder, with the working folder ".tmp" there: the catalogue
//   decorator is the "SPFS" entry then. Its content digests are keyed under
//   the key derived from the master key (deriveContentDigestKey).
// Each gets the excluded paths as paths it never targets. The name is not
// used. A rule of type FILE at location LOCAL missing from the options
// throws std::invalid_argument; a manager that holds no keys (a profile not
// opened with its password) throws std::logic_error; DAO and catalogue
// errors pass through. Nothing is kept.
//
// Stateless; any thread.

#include "app/IDaoFactory.h"

namespace qx {
namespace dao {
class ContentDigest;
class ICypher;
}
namespace diskfiledao {
class VersionnedDeviceFileDao;
}

namespace app {

class BackupDaoFactory : public IDaoFactory {
  public:
    ~BackupDaoFactory() override;

    std::list<std::shared_ptr<dao::IDao>>
    createDao(const options::Options& options, const path& backupFolder, const path& snapshotFolder,
              const path& revisionsFolder, const std::list<path>& excludedPaths, const path& profileFolder,
              std::shared_ptr<PasswordManager> passwordManager, bool fileVerification,
              const std::wstring& profileName) const override;

    // The enciphered snapshot's entry: the mirror behind its catalogue in the
    // profile folder, whose digests take the given form (none: plain MD5).
    static std::shared_ptr<dao::IDao>
    catalogueSnapshot(const std::shared_ptr<diskfiledao::VersionnedDeviceFileDao>& snapshot,
                      const std::shared_ptr<dao::ICypher>& cypher, const path& profileFolder,
                      std::shared_ptr<const dao::ContentDigest> digest = nullptr);
    // The form of an enciphered profile's content digests.
    static std::shared_ptr<const dao::ContentDigest> contentDigestOf(const PasswordManager& manager);
};

} // namespace app
} // namespace qx
