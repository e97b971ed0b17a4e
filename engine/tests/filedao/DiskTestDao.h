#pragma once
// A small file DAO over the real disk driver for the tests of the file DAO
// base: it adds only what the base leaves to its subclasses.
//
// - With an empty root path it is a DAO of the computer: paths are the
//   computer's, ids are the base's.
// - With a root path R it keeps a computer path p at R + p (as the backup
//   device does) and cuts R off its paths for their ids, so an item has the
//   same id here as on the computer.
// - With driveRoot set, its root's only child is the folder "/" (as the
//   local computer's DAO shows the system drive) instead of the targets.

#include "dao/DaoIterator.h"
#include "diskfiledao/DiskFileDriver.h"
#include "filedao/AbstractFileDao.h"
#include "filedao/AbstractFileDaoIterator.h"
#include "filedao/FileOperator.h"
#include "filedao/Folder.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "support/Sandbox.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

#include <boost/filesystem/operations.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qxtest {

class DiskTestDao : public qx::filedao::AbstractFileDao {
  public:
    DiskTestDao(const std::wstring& id, std::shared_ptr<const qx::options::SyncRule> rule, bool useTargets,
                std::shared_ptr<qx::filedao::IFileOperator> fileOperator, const path& root = path())
        : AbstractFileDao(root, qx::dao::DaoId(id), std::move(rule), useTargets, std::move(fileOperator))
    {
        getBORepository().addNode("", std::make_shared<RootItem>(id, *this, ""), kNoParent);
    }

    bool driveRoot = false;

    using AbstractFileDao::readChildren;
    std::list<std::string> readChildren(std::shared_ptr<RootItem> root) const override
    {
        if (!driveRoot)
            return AbstractFileDao::readChildren(root);
        return {makeBoFromFolder(path("/"), L"/", root)->getId()};
    }

    bool isPathTargetable(const path& p) const override { return getFileOperator()->isPathTargetable(p); }

    qx::dao::DaoIterator newIterator(std::list<lazy_item> roots) const override
    {
        return qx::dao::DaoIterator(
            std::make_shared<qx::filedao::AbstractFileDaoIterator>(*this, roots, useTarget()));
    }

    path makeDaoPath(const path& p) const override
    {
        if (getRootPath().empty())
            return p;
        return path(qx::tools::narrow(qx::tools::PathTools::concatenatePath(
            qx::tools::widen(getRootPath().string()), qx::tools::widen(p.string()))));
    }

    path unMakeDaoPath(const path& p) const override
    {
        if (getRootPath().empty())
            return p;
        return path(qx::tools::narrow(qx::tools::PathTools::subPath(
            qx::tools::widen(p.string()), qx::tools::widen(getRootPath().string()), 0)));
    }

    std::string getIdFromFullPath(const path& p) const override
    {
        const std::string& root = getRootPath().string();
        if (root.empty() || p.string().compare(0, root.size(), root) != 0)
            return AbstractFileDao::getIdFromFullPath(p);
        if (p.string().size() == root.size())
            return std::string(); // the store's root is the root item
        return AbstractFileDao::getIdFromFullPath(unMakeDaoPath(p));
    }
};

// A rule built from the given targets, in order: a path is included, a path
// after "-" excluded (a later target wins over those at or below it).
inline std::shared_ptr<qx::options::SyncRule> ruleOf(const std::vector<std::string>& targets)
{
    auto rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
    for (const std::string& uri : targets)
        if (!uri.empty() && uri[0] == '-')
            rule->getTargetCollection()->excludeUri(qx::tools::widen(uri.substr(1)));
        else
            rule->getTargetCollection()->includeUri(qx::tools::widen(uri));
    return rule;
}

// A disk driver that judges entries by the given rule (everything, by
// default, so temporary folders under /tmp can be reached from "/").
inline std::shared_ptr<qx::filedao::FileOperator>
diskOperator(qx::diskfiledao::DiskFileDriver::TargetableRule rule = [](const boost::filesystem::path&) {
    return true;
})
{
    return std::make_shared<qx::filedao::FileOperator>(
        std::make_shared<qx::diskfiledao::DiskFileDriver>(false, std::move(rule)));
}

} // namespace qxtest

namespace qxtest {

// Creates the folder and its missing parents.
inline void makeFolders(const std::string& folder)
{
    boost::filesystem::create_directories(folder);
}

// The ids of the items, joined with ",", with the temporary folder's id
// written as "~/" so that expectations read the same in every run.
inline std::string shortIds(const std::list<std::shared_ptr<qx::dao::IBusinessObject>>& items,
                            const TempDir& t)
{
    // Names keep their case in ids (the temporary folder is not on FAT).
    const std::string prefix = qx::filedao::AbstractFileDao::path(t.path()).string() + "/";
    std::string out;
    for (const auto& i : items) {
        std::string id = i ? i->getId() : std::string("(none)");
        if (id.compare(0, prefix.size(), prefix) == 0)
            id = "~/" + id.substr(prefix.size());
        out += (out.empty() ? "" : ",") + id;
    }
    return out;
}

inline std::string shortId(const std::shared_ptr<qx::dao::IBusinessObject>& i, const TempDir& t)
{
    return shortIds({i}, t);
}

} // namespace qxtest
