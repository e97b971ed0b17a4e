#pragma once
// The process-wide judge of which paths may be listed and backed up, with
// the rule of the product line current when it was made (it is not remade
// when the line changes). getInstance, dispose, addExcludedFolder,
// resetExcludedFolder and isPathTargetable take one process-wide mutex.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

    bool morvaneIsPathTargetable(const std::wstring& path);
    bool cubeforgeIsPathTargetable(const std::wstring& path);

    // "CUBEFORGE" only; otherwise std::runtime_error
    // "addExcludedFolder not supported for this branding" (resp. reset...).
    void addExcludedFolder(const std::wstring& folder);
    void resetExcludedFolder();

private:
    TargetablePathManager();

    std::vector<std::wstring> excludedFolders_;
    std::function<bool(const std::wstring&)> rule_;
    std::wstring branding_;

    static std::recursive_mutex& mutex();
    static std::shared_ptr<TargetablePathManager> instance_;
};

} // namespace tools
} // namespace qx
