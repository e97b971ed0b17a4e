/*
 * Presents a folder of dropped files under the ids of a vault folder. The folder's prefix is cut
 * from a path, the first component left may be swapped for its stored name, and the rest goes
 * upper-cased behind the target id. storedBelow does this cutting for both getIdFromFullPath and
 * unMakeDaoPath, so ids and paths follow the same renaming. Stored names must therefore be set
 * before ids are asked for, or earlier ids would carry the items' own names.
 */
#include "qj/LockvaneHostFileDao.h"

#include "dao/DaoIterator.h"
#include "diskfiledao/DevicePaths.h"
#include "filedao/FileDaoTools.h"
#include "filedao/Folder.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace qx {
namespace qj {

using qx::diskfiledao::DevicePaths;

LockvaneHostFileDao::LockvaneHostFileDao(const path& droppedFolder, const qx::dao::DaoId& id,
                                         const std::string& targetId,
                                         std::shared_ptr<const qx::options::SyncRule> rule, bool useTarget,
                                         std::shared_ptr<qx::dao::ICypher> cypher)
    : DiskFileDao(path(), id, std::move(rule), useTarget, true, false, std::move(cypher)), m_targetId(targetId),
      m_folder(DevicePaths::rootText(droppedFolder)), m_prefixLength(0)
{
    const std::string folder = m_folder.string();
    // "/home/u/Drop" has 12 bytes, so 13 are cut and "/home/u/Drop/a.txt" leaves "a.txt". The
    // folder "/" is its own separator and counts once.
    m_prefixLength = folder == "/" ? 1 : folder.size() + 1;
    makeBoFromFolder(m_folder, m_targetId, qx::tools::widen(m_folder.filename().string()), getItem(std::string()));
}

LockvaneHostFileDao::~LockvaneHostFileDao() = default;

void LockvaneHostFileDao::setStoredNames(std::map<std::string, std::string> names)
{
    Lock lock(getMutex());
    m_storedNames = std::move(names);
}

// Cuts by length alone, without comparing the prefix: callers check isUnder first, and hold the
// lock that guards the stored names.
std::string LockvaneHostFileDao::storedBelow(const path& fullPath) const
{
    const std::string text = fullPath.string();
    // The folder itself is no longer than the prefix and gives the empty text.
    std::string below = text.size() > m_prefixLength ? text.substr(m_prefixLength) : std::string();
    if (m_storedNames.empty() || below.empty())
        return below;
    const std::string::size_type slash = below.find('/');
    // Without a slash, substr takes the whole text. If "docs" is stored as "docs (2)", then
    // "docs/a.txt" becomes "docs (2)/a.txt"; a deeper component named "docs" is not changed.
    const auto stored = m_storedNames.find(below.substr(0, slash));
    if (stored == m_storedNames.end())
        return below;
    return stored->second + (slash == std::string::npos ? std::string() : below.substr(slash));
}

LockvaneHostFileDao::path LockvaneHostFileDao::unMakeDaoPath(const path& daoPath) const
{
    Lock lock(getMutex());
    // Paths outside the folder, and the folder itself, have no name to swap and go to the base.
    if (m_storedNames.empty() || !DevicePaths::isUnder(daoPath, m_folder) || daoPath.string().size() <= m_prefixLength)
        return DiskFileDao::unMakeDaoPath(daoPath);
    return m_folder / storedBelow(daoPath);
}

std::string LockvaneHostFileDao::getIdFromFullPath(const path& fullPath) const
{
    Lock lock(getMutex());
    if (!DevicePaths::isUnder(fullPath, m_folder))
        throw std::invalid_argument("Path outside the dropped files");
    // Only the part below the folder is upper-cased here; the target id is put in front as given.
    std::string id = m_targetId + filedao::daotools::upperAZ(storedBelow(fullPath));
    if (id.empty() || id.back() != '/')
        id += "/";
    return qx::tools::PathTools::makeLockvaneSpecificId(id);
}

qx::dao::DaoIterator LockvaneHostFileDao::begin() const
{
    Lock lock(getMutex());
    // Called for its effect on the DAO; the returned children are not used.
    if (const lazy_item target = getLazyItem(m_targetId))
        getChildren(target->getId());
    std::list<lazy_item> roots;
    if (const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule()) {
        std::vector<std::string> ids;
        for (const auto& target : rule->getTargetCollection()->getIncludedTargets()) {
            const std::string id = getIdFromUri(target->getUri());
            // Targets that give the same id are walked once, in the order of the rule.
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        for (const std::string& id : ids)
            if (const lazy_item found = getLazyItem(id))
                roots.push_back(found);
    }
    return newIterator(roots);
}

} // namespace qj
} // namespace qx
