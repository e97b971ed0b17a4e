#pragma once
// A backup profile laid out in a temporary folder for the tests of the disk
// DAOs: the computer's folder <t>/home (the rule's one target), the profile
// folder <t>/P (made) with its mirror P/FILES and revisions P/.FILES, a host DAO
// and a revision-keeping DAO over them, and the places where the mirror
// keeps a computer file.

#include "dao/Conveyor.h"
#include "dao/DaoIterator.h"
#include "diskfiledao/HostFileDao.h"
#include "diskfiledao/VersionnedDeviceFileDao.h"
#include "filedao/File.h"
#include "filedao/VirtualFile.h"
#include "options/EmptyTargetfactory.h"
#include "options/FilterFactory.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "support/Sandbox.h"
#include "tools/Strings.h"

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace qxtest {

typedef std::shared_ptr<qx::dao::IBusinessObject> Item;

inline std::shared_ptr<qx::options::SyncRule> ruleIncluding(const std::vector<std::string>& uris)
{
    auto rule = std::make_shared<qx::options::SyncRule>(
        qx::options::SyncRuleType::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
        std::make_shared<qx::options::FilterFactory>(), qx::options::SyncRuleLocation::LOCAL);
    for (const std::string& uri : uris)
        rule->getTargetCollection()->includeUri(qx::tools::widen(uri));
    return rule;
}

// The local-time stamp a copy with this modification time gets.
inline std::string localStamp(std::time_t t)
{
    const boost::posix_time::ptime utc = boost::posix_time::from_time_t(t);
    return boost::posix_time::to_iso_string(
        boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(utc));
}

inline void makeFolders(const std::string& folder)
{
    boost::filesystem::create_directories(folder);
}

inline void setMtime(const std::string& file, std::time_t t)
{
    boost::filesystem::last_write_time(file, t);
}

inline std::time_t mtimeOf(const std::string& file)
{
    return boost::filesystem::last_write_time(file);
}

// Every name in the folder, hidden ones included, sorted, "," between.
inline std::string names(const std::string& folder)
{
    std::vector<std::string> all;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                all.push_back(n);
        }
        ::closedir(d);
    }
    std::sort(all.begin(), all.end());
    std::string out;
    for (const std::string& n : all)
        out += (out.empty() ? "" : ",") + n;
    return out;
}

// The item of a walk of the DAO whose URI is the path.
inline Item walkTo(const qx::dao::IDao& dao, const std::string& uri)
{
    for (qx::dao::DaoIterator it = dao.begin(); it != dao.end(); ++it)
        if ((*it)->getUri() == uri)
            return *it;
    return Item();
}

struct Profile {
    explicit Profile(unsigned long keep = 3, std::shared_ptr<qx::dao::ICypher> cypher = nullptr)
        : home(t / "home"), p(t / "P"), files(t / "P/FILES"), revisions(t / "P/.FILES")
    {
        boost::filesystem::create_directories(home);
        // The profile store makes the profile folder; the backup's DAO never does.
        boost::filesystem::create_directories(p);
        rule = ruleIncluding({home});
        host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        snap = std::make_shared<qx::diskfiledao::VersionnedDeviceFileDao>(
            boost::filesystem::path(files), boost::filesystem::path(revisions), L"SPFS", rule,
            cypher != nullptr, cypher, keep);
    }

    // Where the mirror keeps the computer's file <home>/<name>, and its revisions.
    std::string mirrorOf(const std::string& name) const { return files + home + "/" + name; }
    std::string revisionsOf(const std::string& name) const
    {
        return revisions + home + "/" + name + ".~qxBackupRevisions";
    }

    std::shared_ptr<qx::dao::Conveyor> conveyor() const
    {
        return std::make_shared<qx::dao::Conveyor>(host->getOperator(), snap->getOperator(), true);
    }

    // A fresh host item of <home>/<name> (a new DAO, so no cached attributes).
    Item hostItem(const std::string& name)
    {
        host = std::make_shared<qx::diskfiledao::HostFileDao>(L"HPFS", rule, false, false);
        return walkTo(*host, home + "/" + name);
    }

    // The mirror's item of <home>/<name>, after the root was listed.
    std::shared_ptr<qx::filedao::VirtualFile> copyOf(const std::string& name)
    {
        snap->getChildren("");
        return std::dynamic_pointer_cast<qx::filedao::VirtualFile>(walkTo(*snap, mirrorOf(name)));
    }

    // Writes the computer's file with this content and modification time.
    void source(const std::string& name, const std::string& bytes, std::time_t modified)
    {
        writeFile(home + "/" + name, bytes);
        setMtime(home + "/" + name, modified);
    }

    // Creates the mirror copy of <home>/<name>.
    Item create(const std::string& name)
    {
        snap->getChildren("");
        return snap->createItem(hostItem(name), conveyor());
    }

    // Updates the mirror copy of <home>/<name> from the computer.
    void update(const std::string& name)
    {
        const Item from = hostItem(name);
        snap->updateItem(from, copyOf(name), conveyor());
    }

    TempDir t;
    std::string home, p, files, revisions;
    std::shared_ptr<qx::options::SyncRule> rule;
    std::shared_ptr<qx::diskfiledao::HostFileDao> host;
    std::shared_ptr<qx::diskfiledao::VersionnedDeviceFileDao> snap;
};

} // namespace qxtest
