/*
 * Judges paths by one of two rules, chosen from the branding text: "CUBEFORGE" uses an exclusion
 * list plus a look at the file's type, any other non-empty text uses a UserFolders::Snapshot.
 * getInstance makes the object on demand, and it holds the branding, the rule and the exclusions;
 * the remembered snapshot belongs to the process and outlives dispose. One mutex guards all of
 * this, and it must be recursive because locked methods call others that lock again, as
 * getInstance does through the constructor and setBranding.
 */
#include "tools/TargetablePathManager.h"

#include "tools/BrandingSource.h"
#include "tools/FileException.h"
#include "tools/Strings.h"
#include "tools/UserFolders.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <stdexcept>

namespace qx {
namespace tools {

std::shared_ptr<TargetablePathManager> TargetablePathManager::instance_;

namespace {

// A function-local static exists from its first use, whatever the order of static initialisation.
// The mutex must be held while the returned reference is used.
std::shared_ptr<const UserFolders::Snapshot>& systemEntriesSlot()
{
    static std::shared_ptr<const UserFolders::Snapshot> entries;
    return entries;
}

} // namespace

std::shared_ptr<const UserFolders::Snapshot> TargetablePathManager::systemEntries()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    std::shared_ptr<const UserFolders::Snapshot>& slot = systemEntriesSlot();
    if (!slot)
        slot = std::make_shared<const UserFolders::Snapshot>();
    return slot;
}

void TargetablePathManager::refreshSystemEntries()
{
    // Built before locking, so judging on other threads goes on during the examination. Holders of
    // the old snapshot keep it alive until they are done.
    const auto fresh = std::make_shared<const UserFolders::Snapshot>();
    std::lock_guard<std::recursive_mutex> lock(mutex());
    systemEntriesSlot() = fresh;
}

std::recursive_mutex& TargetablePathManager::mutex()
{
    static std::recursive_mutex m;
    return m;
}

TargetablePathManager::TargetablePathManager() { setBranding(BrandingSource::current()); }

std::shared_ptr<TargetablePathManager> TargetablePathManager::getInstance()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (!instance_)
        instance_.reset(new TargetablePathManager());
    return instance_;
}

// Callers that still hold the old instance can go on using it; the next getInstance starts with an
// empty exclusion list and the branding current then.
void TargetablePathManager::dispose()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    instance_.reset();
}

void TargetablePathManager::setBranding(const std::wstring& productLine)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    branding_ = productLine;
    if (productLine.empty())
        throw std::runtime_error("TargetablePathManager : Could find branding");
    if (productLine == L"CUBEFORGE")
        rule_ = [this](const std::wstring& p) { return cubeforgeIsPathTargetable(p); };
    else
        rule_ = [this](const std::wstring& p) { return morvaneIsPathTargetable(p); };
}

bool TargetablePathManager::isPathTargetable(const std::wstring& path) const
{
    // Stays locked while the rule runs, since the rule may read excludedFolders_; the other rule
    // locks again in systemEntries.
    std::lock_guard<std::recursive_mutex> lock(mutex());
    return rule_(path);
}

bool TargetablePathManager::isSystemPathTargetable(const boost::filesystem::path& path) const
{
    std::shared_ptr<const UserFolders::Snapshot> entries;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (branding_ == L"CUBEFORGE")
            return rule_(widenPath(path.string()));
    }
    // The shared pointer keeps this snapshot valid if refreshSystemEntries swaps the slot, so the
    // check itself runs unlocked.
    entries = systemEntries();
    return entries->isSystemPathTargetable(path);
}

std::function<bool(const std::wstring&)> TargetablePathManager::makeJudge() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (branding_ == L"CUBEFORGE") {
        const std::vector<std::wstring> excluded = excludedFolders_;
        return [excluded](const std::wstring& path) { return cubeforgeRule(excluded, path); };
    }
    // A fresh examination for each judge, not the remembered one, so make one judge per walk
    // rather than one per path.
    const auto snapshot = std::make_shared<const UserFolders::Snapshot>();
    return [snapshot](const std::wstring& path) { return snapshot->isPathTargetable(path); };
}

bool TargetablePathManager::morvaneIsPathTargetable(const std::wstring& path)
{
    return systemEntries()->isPathTargetable(path);
}

bool TargetablePathManager::cubeforgeIsPathTargetable(const std::wstring& path)
{
    return cubeforgeRule(excludedFolders_, path);
}

bool TargetablePathManager::cubeforgeRule(const std::vector<std::wstring>& excluded, const std::wstring& path)
{
    // Exact text comparison: excluding "/a" refuses neither "/a/" nor "/a/b".
    if (std::find(excluded.begin(), excluded.end(), path) != excluded.end())
        return false;
    namespace fs = boost::filesystem;
    try {
        // status follows symbolic links, so a link is judged by its target; a missing path, a
        // socket or a device gives false.
        const fs::file_status st = fs::status(fs::path(narrowPath(path)));
        return fs::is_directory(st) || fs::is_regular_file(st);
    } catch (const FileException&) {
        return false;
    }
}

void TargetablePathManager::addExcludedFolder(const std::wstring& folder)
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (branding_ != L"CUBEFORGE")
        throw std::runtime_error("addExcludedFolder not supported for this branding");
    // Judges made earlier hold their own copy and do not see this folder.
    excludedFolders_.push_back(folder);
}

void TargetablePathManager::resetExcludedFolder()
{
    std::lock_guard<std::recursive_mutex> lock(mutex());
    if (branding_ != L"CUBEFORGE")
        throw std::runtime_error("resetExcludedFolder not supported for this branding");
    excludedFolders_.clear();
}

} // namespace tools
} // namespace qx
