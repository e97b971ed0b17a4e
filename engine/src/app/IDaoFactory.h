#pragma once
// Builds the DAO set of the current profile: the computer side, the device
// side and the snapshot (backup side), in that order. The application
// chooses the factory (the vault's when the setting IS_VAULT is "true") and
// registers every DAO of the list it gets. A factory keeps no state and
// runs on the thread that creates the profile's DAOs.

#include <boost/filesystem/path.hpp>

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
    typedef boost::filesystem::path path;

    virtual ~IDaoFactory() = default;

    // passwordManager may be empty (a profile without a master key).
    virtual std::list<std::shared_ptr<qx::dao::IDao>>
    createDao(const qx::options::Options& options, const path& backupFolder, const path& snapshotFolder,
              const path& revisionsFolder, const std::list<path>& excludedPaths, const path& profileFolder,
              std::shared_ptr<PasswordManager> passwordManager, bool fileVerification,
              const std::wstring& profileName) const = 0;
};

} // namespace app
} // namespace qx
