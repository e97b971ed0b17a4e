/*
 * Presents a resource of the storage service as a tree of items that share their ids with the
 * computer's files. The constructor makes one driver, gives it to the file operator and registers
 * the root under the empty id. readChildren lists the resource's top through that operator,
 * settles names that share an id, creates the included targets' missing folders and returns the
 * ids of the root's children. begin starts a walk at the included targets, or at the root's
 * children when no target has an item. Both hold the DAO's mutex meanwhile.
 */
#include "orbeli/BrivekFileDao.h"

#include "dao/DaoIterator.h"
#include "dbg/Log.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/FileDaoTools.h"
#include "filedao/FileOperator.h"
#include "filedao/RefusedItem.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "orbeli/BrivekFileDriver.h"
#include "orbeli/OrbeliUtils.h"
#include "platform/ErrorCodes.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <map>
#include <vector>

namespace qx {
namespace orbeli {

namespace fs = boost::filesystem;
using namespace filedao::daotools;

namespace {

// The base's refusal of a name that clashes in letter case, so that an
// entry of the resource's top gets the id and reason it would get in any
// folder below.
const char* const kClashReason = "Another entry of the folder has the same name but for letter case";
const char* const kClashMarker = "~clash~";

// The prefix matches at the start of the text and ends at a name's end, in
// letter case as it is or a to z ignored.
bool startsWithRoot(const std::string& text, const std::string& root)
{
    // An empty root never matches, so the caller then removes nothing from the text.
    if (root.empty() || text.size() < root.size())
        return false;
    const std::string head = text.substr(0, root.size());
    if (head != root && upperAZ(head) != upperAZ(root))
        return false;
    // The match has to end at a name's end: root "/data" matches "/data" and "/data/x" but not
    // "/database". A root that ends with "/" already brings that boundary with it.
    return text.size() == root.size() || root.back() == '/' || text[root.size()] == '/';
}

} // namespace

BrivekFileDao::BrivekFileDao(const path& rootPath, const std::wstring& daoId,
                             std::shared_ptr<const qx::options::SyncRule> rule, const std::string& resourceName,
                             const std::string& storageId, bool namesKeepCase)
    : AbstractFileDao(rootPath, qx::dao::DaoId(daoId), std::move(rule), false, nullptr),
      namesKeepCase_(namesKeepCase)
{
    driver_ = std::make_shared<BrivekFileDriver>(storageId, OrbeliUtils::storagePK(),
                                                 OrbeliUtils::getStorageServiceURL(), OrbeliUtils::getSoapEndPoint(),
                                                 resourceName, OrbeliUtils::getUserAgent());
    setFileOperator(std::make_shared<filedao::FileOperator>(driver_));
    // The root's id is the empty string, not "/"; computeParentId maps "/" to it so that entries
    // of the top find this node as their parent.
    getBORepository().addNode("", std::make_shared<RootItem>(daoId, *this, ""), kNoParent);
}

BrivekFileDao::~BrivekFileDao() = default;

std::shared_ptr<BrivekFileDriver> BrivekFileDao::getDriver() const
{
    return driver_;
}

std::string BrivekFileDao::getIdFromFullPath(const path& fullPath) const
{
    // readChildren and begin ask for ids while they hold this same mutex, so it has to stay
    // recursive.
    Lock lock(getMutex());
    std::string text = fullPath.string();
    const std::string& root = getRootPath().string();
    if (startsWithRoot(text, root))
        text.erase(0, root.size());
    // With root "/data", "/data/x" has become "/x", and the root itself, now empty, becomes "/". A
    // path outside the root keeps its text and gains at most the leading slash.
    if (text.empty() || text[0] != '/')
        text.insert(0, 1, '/');
    tools::widenPath(text); // a path that is not UTF-8 has no id
    // The rule of the computer-side DAO it is merged with: the online copy
    // of a file has the id of the file.
    return namesKeepCase_ ? idOfComputerPath(text) : idOfText(text);
}

std::string BrivekFileDao::computeParentId(const std::string& id) const
{
    const std::string parent = AbstractFileDao::computeParentId(id);
    return parent == "/" ? std::string() : parent;
}

BrivekFileDao::path BrivekFileDao::makeDaoPath(const path& hostPath) const
{
    return path(tools::narrowPath(tools::PathTools::concatenatePath(tools::widenPath(getRootPath().string()),
                                                                    tools::widenPath(hostPath.string()))));
}

BrivekFileDao::path BrivekFileDao::unMakeDaoPath(const path& daoPath) const
{
    std::string text = daoPath.string();
    const std::string& root = getRootPath().string();
    if (!root.empty()) {
        const std::string::size_type at = text.find(root);
        // An empty path tells the caller that the root does not occur in the text.
        if (at == std::string::npos)
            return path();
        text.erase(0, at + root.size());
    }
    if (text.empty() || text[0] != '/')
        text.insert(0, 1, '/');
    return path(text);
}

bool BrivekFileDao::isPathTargetable(const path& fullPath) const
{
    // With the error code, a path whose state cannot be read counts as no folder instead of
    // throwing, and the file operator alone decides.
    boost::system::error_code ec;
    if (fs::is_directory(fullPath, ec)) {
        fs::directory_iterator listing(fullPath); // an unlistable folder raises its error
    }
    return getFileOperator()->isPathTargetable(fullPath);
}

qx::dao::DaoIterator BrivekFileDao::newIterator(std::list<lazy_item> roots) const
{
    return qx::dao::DaoIterator(std::make_shared<filedao::AbstractFileDaoIterator>(*this, roots, useTarget()));
}

qx::dao::DaoIterator BrivekFileDao::begin() const
{
    Lock lock(getMutex());
    // Fetched before the targets are looked up, but used only as the fallback below: when there is
    // no rule, or when no included target has an item here.
    std::list<item> children;
    if (getLazyItem(std::string()))
        children = getChildren(std::string());
    std::list<lazy_item> roots;
    if (const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule()) {
        std::vector<std::string> ids;
        for (const auto& target : rule->getTargetCollection()->getIncludedTargets()) {
            const std::string id = getIdFromUri(target->getUri());
            // Two targets can lead to the same id; the walk must start there once, in the order of
            // the first occurrence.
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
        }
        for (const std::string& id : ids)
            if (const lazy_item found = getLazyItem(id))
                roots.push_back(found);
    }
    if (roots.empty())
        for (const item& child : children)
            if (const lazy_item lazy = std::dynamic_pointer_cast<LazyItem>(child))
                roots.push_back(lazy);
    return newIterator(roots);
}

std::list<std::string> BrivekFileDao::readChildren(std::shared_ptr<RootItem> root) const
{
    Lock lock(getMutex());
    QX_LOG_FUNCTION(log);
    const std::shared_ptr<filedao::IFileOperator> op = getFileOperator();
    std::list<std::string> result;

    // What the service holds at the resource's top.
    try {
        struct Entry {
            path entry;
            std::string name;
            std::string id;
            bool refused;
        };
        // The whole listing is gathered before any item is made, because a clash shows only once
        // every name and its id are known.
        std::vector<Entry> entries;
        for (const path& p : op->listDirectory(makeDaoPath(path("/"))))
            entries.push_back({p, leafName(p), getIdFromFullPath(p), false});
        // Names that share an id: the cached one, else the smallest, is kept.
        std::map<std::string, std::vector<std::size_t>> byId;
        for (std::size_t i = 0; i < entries.size(); ++i)
            byId[entries[i].id].push_back(i);
        for (const auto& group : byId) {
            if (group.second.size() < 2)
                continue;
            // The name already cached under the id keeps it, so the id goes on meaning the same
            // entry from one listing to the next. Without one, the smallest name by byte value
            // wins whatever the listing order: of "Readme" and "readme" the first is kept, since R
            // sorts before r.
            std::size_t keeper = group.second.front();
            bool fromCache = false;
            if (const lazy_item cached = getLazyItem(group.first))
                for (std::size_t i : group.second)
                    if (entries[i].name == leafName(fullPathOf(*cached))) {
                        keeper = i;
                        fromCache = true;
                        break;
                    }
            if (!fromCache)
                for (std::size_t i : group.second)
                    if (entries[i].name < entries[keeper].name)
                        keeper = i;
            for (std::size_t i : group.second)
                if (i != keeper) {
                    entries[i].refused = true;
                    // The id's last character gives way to the marker, the entry's own name and a
                    // closing slash: name "x" refused under the id "/X/" gets "/X~clash~x/". The
                    // exact name keeps several refused entries of one group apart.
                    entries[i].id = group.first.substr(0, group.first.size() - 1) + kClashMarker + entries[i].name + "/";
                }
        }
        for (const Entry& e : entries) {
            if (e.refused) {
                // A later listing finds the refused node already in the repository and only
                // reports its id again.
                if (!getLazyItem(e.id))
                    const_cast<Repository&>(getBORepository())
                        .addNode(e.id,
                                 std::make_shared<filedao::RefusedItem>(
                                     tools::widen(e.name), const_cast<BrivekFileDao&>(*this), e.id, e.entry,
                                     kClashReason, platform::ErrorCodes::kExists),
                                 root->getId());
                result.push_back(e.id);
                continue;
            }
            const item made = op->isDirectory(e.entry) ? makeBoFromFolder(e.entry, root)
                                                       : makeBoFromFile(e.entry, root);
            result.push_back(made->getId());
        }
    } catch (const std::exception& e) {
        // An error from the listing or from making any item ends up here: the ids gathered so far
        // stay in the result, and the targets below are still handled.
        log << "listing the top failed: code " << codeOf(e);
    }

    // The targets' folders, created on the service when missing.
    const std::shared_ptr<const qx::options::SyncRule> rule = getSyncRule();
    if (!rule)
        return result;
    // Collects the ids of the nodes made for all targets; which of them are children of the root
    // is settled after the loop.
    std::list<std::string> made;
    for (const auto& target : rule->getTargetCollection()->getIncludedTargets()) {
        path daoPath;
        try {
            const path uriPath = pathOfUri(target->getUri());
            daoPath = makeDaoPath(uriPath);
            // The test looks at the path on this computer, not on the service: for a target that
            // is a file, the folder to create is the one that holds it. A path that does not exist
            // here is taken as a folder.
            if (fs::is_regular_file(uriPath))
                daoPath = daoPath.parent_path();
        } catch (const std::exception& e) {
            log << "target skipped: code " << codeOf(e);
            continue;
        }
        const std::string id = getIdFromFullPath(daoPath);
        if (id == "/" || getItem(id))
            continue; // the resource's top, or a folder the DAO has
        // The folder is created on the service before its nodes enter the tree. An exception from
        // here on is not caught and leaves readChildren, unlike a failed listing or a target whose
        // path cannot be worked out.
        op->createFolder(path(), daoPath);
        made.splice(made.end(), createFolderHierarchy(id, daoPath));
    }
    // A deep target can bring nodes for several levels, but only those directly under the root
    // belong in this result: of "a" and "a/b", just "a". The search keeps an id that the listing
    // already gave from appearing twice.
    for (const std::string& id : made)
        if (getBORepository().getParentNodeId(id) == root->getId() &&
            std::find(result.begin(), result.end(), id) == result.end())
            result.push_back(id);
    return result;
}

} // namespace orbeli
} // namespace qx
