#pragma once
// Chooses the profile store of the running application. The desktop editions
// (meta tag "APPALIAS" = "DESKTOP") keep a catalogue of their profiles
// (desktop::profile::DesktopProfileProxyDao, its catalogue in the root);
// every other edition gets the folder store ProfileDao.
//
// Stateless; any thread.

#include <memory>
#include <string>

namespace qx {
namespace options {
class IFilterFactory;
class IHostPropertiesFactory;
class ITargetFactory;
} // namespace options

namespace app {

class IProfileDao;

class ProfileDaoFactory {
  public:
    ProfileDaoFactory() = delete;

    // A store on the root (see ProfileDao for its errors).
    static std::shared_ptr<IProfileDao>
    createProfileDao(const std::wstring& rootPath,
                     const std::shared_ptr<options::ITargetFactory>& targetFactory,
                     const std::shared_ptr<options::IFilterFactory>& filterFactory,
                     const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory);
};

} // namespace app
} // namespace qx
