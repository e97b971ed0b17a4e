#pragma once
// Builds the DAO set of one profile: the computer ("HPFS"), the device side
// ("DPFS") and the snapshot ("SPFS"), in that order. BackupDaoFactory serves
// the backup editions; the vault editions have their own.
//
// The arguments, in order: the profile's options; its backup, snapshot and
// revisions folders; the paths no DAO may target; the profile folder; its
// password manager (empty for a profile without password); whether copies
// are verified; the profile's name. An implementation builds every DAO
// before answering, so an exception leaves nothing half made behind.

#include <list>
#include <memory>
#include <string>

namespace qx {
namespace dao {
class IDao;
}
namespace options {
class Options;
}

namespace app {

class PasswordManager;

class IDaoFactory {
  public:
    virtual ~IDaoFactory() = default;

    virtual std::list<std::shared_ptr<dao::IDao>>
    createDao(const options::Options& options, const std::wstring& backupPath, const std::wstring& snapshotPath,
              const std::wstring& revisionsPath, const std::list<std::wstring>& excludedPaths,
              const std::wstring& profilePath, const std::shared_ptr<PasswordManager>& passwordManager,
              bool fileVerification, const std::wstring& profileName) const = 0;
};

} // namespace app
} // namespace qx
