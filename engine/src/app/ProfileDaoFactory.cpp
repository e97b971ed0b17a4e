/*
 * Reads the meta tag on each call and builds one of two stores from the same four arguments,
 * returned through their common interface so that callers do not depend on the choice.
 */
#include "app/ProfileDaoFactory.h"

#include "app/ProfileDao.h"
#include "coreres/CoreRes.h"
#include "desktop/profile/DesktopProfileProxyDao.h"

namespace qx {
namespace app {

std::shared_ptr<IProfileDao> ProfileDaoFactory::createProfileDao(
    const std::wstring& rootPath, const std::shared_ptr<options::ITargetFactory>& targetFactory,
    const std::shared_ptr<options::IFilterFactory>& filterFactory,
    const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory)
{
    // A tag that does not compare equal, an empty one included, falls through to ProfileDao.
    if (coreres::CoreRes::getMetaTag(L"APPALIAS") == L"DESKTOP")
        return std::make_shared<desktop::profile::DesktopProfileProxyDao>(rootPath, targetFactory, filterFactory,
                                                                          hostPropertiesFactory);
    return std::make_shared<ProfileDao>(rootPath, targetFactory, filterFactory, hostPropertiesFactory);
}

} // namespace app
} // namespace qx
