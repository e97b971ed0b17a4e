#pragma once
// The process-wide judge of which paths may be listed and backed up, with
// the rule of the product line current when it was made (it is not remade
// when the line changes). getInstance, dispose, addExcludedFolder,
// resetExcludedFolder, isPathTargetable and makeJudge take one process-wide
// mutex. The system's refused entries (their device and inode) are examined
// when first needed and remembered; refreshSystemEntries examines them anew
// (a backup run does so once at its start), so a run never examines them per
// path.

#include <boost/filesystem/path.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/UserFolders.h"

namespace qx {
namespace tools {

class TargetablePathManager {
public:
    // std::runtime_error "TargetablePathManager : Could find branding" when
    // the product line is empty; nothing is kept and the next call tries again.
    static std::shared_ptr<TargetablePathManager> getInstance();
    static void dispose();

    void setBranding(const std::wstring& productLine);
    bool isPathTargetable(const std::wstring& path) const;
    // The same for a path in the system's bytes.
    bool isSystemPathTargetable(const boost::filesystem::path& path) const;
    static void refreshSystemEntries();
    // A judge for many paths in a row, such as a walk over a whole tree: the
    // answers of isPathTargetable, with what the rule compares paths against
    // (the system's refused entries, the excluded folders) taken once, now.
    // The judge holds its own copies and takes no lock; any thread.
    std::function<bool(const std::wstring&)> makeJudge() const;

    bool morvaneIsPathTargetable(const std::wstring& path);
    bool cubeforgeIsPathTargetable(const std::wstring& path);

    // "CUBEFORGE" only; otherwise std::runtime_error
    // "addExcludedFolder not supported for this branding" (resp. reset...).
    void addExcludedFolder(const std::wstring& folder);
    void resetExcludedFolder();

private:
    TargetablePathManager();
    static bool cubeforgeRule(const std::vector<std::wstring>& excluded, const std::wstring& path);

    std::vector<std::wstring> excludedFolders_;
    std::function<bool(const std::wstring&)> rule_;
    std::wstring branding_;

    // The remembered examination of the system's entries, made when absent.
    static std::shared_ptr<const UserFolders::Snapshot> systemEntries();

    static std::recursive_mutex& mutex();
    static std::shared_ptr<TargetablePathManager> instance_;
};

} // namespace tools
} // namespace qx
