/*
 * Maps the user's logical folders one to one onto targets, in a list built anew for the caller on
 * each call.
 */
#include "app/TargetFactory.h"

#include "tools/UserFolders.h"

namespace qx {
namespace app {

TargetFactory::~TargetFactory() = default;

std::list<options::Target> TargetFactory::createTargets() const
{
    std::list<options::Target> targets;
    for (const tools::LogicalFolder& folder : tools::UserFolders::getLogicalFolders())
        targets.emplace_back(folder.path, true);
    return targets;
}

} // namespace app
} // namespace qx
