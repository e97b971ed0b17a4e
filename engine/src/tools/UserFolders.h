#pragma once
// The user's folders and the rule of which paths may be listed and backed
// up. Stateless apart from the refused list, built once; any thread.

#include "tools/LogicalFolder.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qx {
namespace tools {

// The name the file manager shows for a folder of the home folder ("" for
// the home folder itself): the last component of the folder the user's
// user-dirs.dirs gives for it (so localised names such as "Bureau" show),
// else the sub-folder name; the home folder's own name for "".
std::wstring homeMediaFolderDisplayName(const std::wstring& name);

class UserFolders {
public:
    UserFolders() = delete;

    // The home folder and Desktop, Documents, Pictures, Music, Movies, with
    // their keys, in that order. A folder that user-dirs.dirs names
    // (XDG_DESKTOP_DIR, ..., XDG_VIDEOS_DIR for Movies) is taken from there,
    // else HOME/<name>. Nothing is checked on the disk. std::runtime_error
    // when HOME is not set; a HOME that is not UTF-8 is a FileException.
    static std::vector<LogicalFolder> getLogicalFolders();

    // False for a link, for what is neither folder nor regular file, for
    // what does not exist, for the system's own folders and for the file
    // system's bookkeeping names (".Trashes", ".DS_Store", ...) wherever they
    // lie. What lies inside a refused folder is not refused by this test.
    // A status error other than a missing file passes as
    // boost::filesystem::filesystem_error.
    static bool isPathTargetable(const std::wstring& path);
    static const std::vector<std::wstring>& refusedEntries();

    // The same rule for many paths in a row (a walk over a whole tree): the
    // refused entries are looked at once, when the snapshot is made, rather
    // than at every call; each path then costs one status call. Answers as
    // isPathTargetable would have at that moment. A path is the same entry
    // as a refused one when both are the same object (device and inode).
    // Holds its own copies; const calls from any thread.
    class Snapshot {
    public:
        Snapshot();
        bool isPathTargetable(const std::wstring& path) const;
        // The same for a path in the system's bytes (one lstat).
        bool isSystemPathTargetable(const boost::filesystem::path& path) const;

    private:
        struct ObjectHash {
            std::size_t operator()(const std::pair<unsigned long long, unsigned long long>& o) const
            {
                return std::hash<unsigned long long>()(o.first * 1000003ULL ^ o.second);
            }
        };
        std::unordered_set<std::string> m_names;
        std::unordered_set<std::pair<unsigned long long, unsigned long long>, ObjectHash> m_objects;
    };
};

} // namespace tools
} // namespace qx
