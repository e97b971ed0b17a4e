#include "app/ProfileDaoFactory.h"

#include "app/ProfileDao.h"

namespace qx {
namespace app {

std::shared_ptr<IProfileDao> ProfileDaoFactory::createProfileDao(
    const std::wstring& rootPath, const std::shared_ptr<options::ITargetFactory>& targetFactory,
    const std::shared_ptr<options::IFilterFactory>& filterFactory,
    const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory)
{
    return std::make_shared<ProfileDao>(rootPath, targetFactory, filterFactory, hostPropertiesFactory);
}

} // namespace app
} // namespace qx
