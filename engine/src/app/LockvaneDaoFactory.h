#pragma once
// The DAO set of a vault profile (the vault edition: IS_VAULT "true"):
//   "HPFS"  an empty DAO over the backup folder (nothing is backed up from
//           the computer: files are dropped in),
//   "DPFS"  the same for the device side,
//   "SPFS"  the vault, a LockvaneDeviceFileDao over the snapshot folder
//           <profile>/FILES; with a password manager it is enciphered under
//           the first 16 bytes of the master key (AES-128) and decorated by
//           a CatalogDecorator: names in <profile>/database.db (catalogue
//           root <profile>), contents numbered under <profile>/FILES,
//           content digests keyed under the key derived from the master key
//           (BackupDaoFactory::contentDigestOf).
// The vault folder <snapshot>/<profile name> (in the catalogue
// /FILES/<profile name>) is made at once; a failure to make it is traced
// and ignored (it exists when the profile is opened again). Every DAO gets
// the excluded paths. The revisions folder and the file-verification flag
// are not used (the vault keeps no revisions).
//
// Errors: a master key that does not key AES-128, a catalogue that cannot
// be opened or was written under another key: the error goes on and
// nothing is built. Stateless; called on the thread that builds the
// profile's DAOs.

#include "app/IDaoFactory.h"

namespace qx {
namespace filedao {
class IFileDao;
}

namespace app {

class LockvaneDaoFactory : public IDaoFactory {
  public:
    std::list<std::shared_ptr<qx::dao::IDao>>
    createDao(const qx::options::Options& options, const path& backupFolder, const path& snapshotFolder,
              const path& revisionsFolder, const std::list<path>& excludedPaths, const path& profileFolder,
              std::shared_ptr<PasswordManager> passwordManager, bool fileVerification,
              const std::wstring& profileName) const override;

    void createVaultFolder(std::shared_ptr<qx::filedao::IFileDao> dao, const path& snapshotFolder,
                           const std::wstring& profileName) const;
};

} // namespace app
} // namespace qx
