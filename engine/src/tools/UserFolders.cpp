/*
 * Resolves the user's standard folders from HOME and the user-dirs settings, and decides which
 * paths may be targeted. One table drives both the folder list and the display names, so the two
 * agree on where a folder lies. The path rule runs on a snapshot of the refused entries, taken as
 * names and as device and inode pairs; a path is converted to system bytes, its own status is
 * read, and then both sets are consulted.
 */
#include "tools/UserFolders.h"

#include "dbg/Log.h"
#include "platform/linux/XdgUserDirs.h"
#include "tools/FileException.h"
#include "tools/FileName.h"
#include "tools/ListedStatus.h"
#include "tools/Strings.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <stdexcept>

namespace qx {
namespace tools {

namespace {

struct Row {
    const wchar_t* key;
    const char* subFolder;
    const char* xdgKey;
};

// Row order is the order of the returned folders. The empty subFolder marks the home folder
// itself.
const Row kRows[] = {{L"  myhome", "", ""},
                     {L" Desktop", "Desktop", "XDG_DESKTOP_DIR"},
                     {L" mydocuments", "Documents", "XDG_DOCUMENTS_DIR"},
                     {L" mypictures", "Pictures", "XDG_PICTURES_DIR"},
                     {L" mymusic", "Music", "XDG_MUSIC_DIR"},
                     {L" mymovies", "Movies", "XDG_VIDEOS_DIR"}};

std::string homeBytes()
{
    const char* home = std::getenv("HOME");
    if (!home)
        throw std::runtime_error("HOME is not set");
    return home;
}

std::string folderPath(const std::string& home, const std::map<std::string, std::string>& xdg, const Row& row)
{
    // Tested before the map, so the home row's empty xdgKey is never looked up.
    if (row.subFolder[0] == '\0')
        return home;
    const auto it = xdg.find(row.xdgKey);
    if (it != xdg.end())
        return it->second;
    return (boost::filesystem::path(home) / row.subFolder).string();
}

std::string lastComponent(std::string path)
{
    // Trailing slashes go first, or the answer would be empty: "/home/ann/" gives "ann". The size
    // test keeps a lone "/", whose last component is then "".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::wstring homeMediaFolderDisplayName(const std::wstring& name)
{
    const std::string home = homeBytes();
    const std::map<std::string, std::string> xdg = platform::XdgUserDirs::load(home);
    const std::string wanted = narrow(name);
    // Matches the table's English name, not the localised one: "Desktop" with XDG_DESKTOP_DIR at
    // /home/ann/Schreibtisch gives "Schreibtisch". A name outside the table comes back unchanged.
    for (const Row& row : kRows) {
        if (wanted == row.subFolder)
            return widen(lastComponent(folderPath(home, xdg, row)));
    }
    return name;
}

std::vector<LogicalFolder> UserFolders::getLogicalFolders()
{
    QX_LOG_FUNCTION(log);
    const std::string home = homeBytes();
    const std::map<std::string, std::string> xdg = platform::XdgUserDirs::load(home);
    std::vector<LogicalFolder> folders;
    for (const Row& row : kRows) {
        const std::string path = folderPath(home, xdg, row);
        folders.emplace_back(widenPath(path), widen(lastComponent(path)), row.key);
    }
    return folders;
}

const std::vector<std::wstring>& UserFolders::refusedEntries()
{
    // The home folders' parent (/home) is where the user's data lives on
    // this platform, so it stays targetable; the folders of the running
    // system, and those where volumes are mounted (/media, /mnt, /run), are
    // refused like /Volumes.
    static const std::vector<std::wstring> entries = {
        L".fseventsd", L".DS_Store", L".Trashes", L"._.Trashes", L".Spotlight-V100",
        L".com.apple.timemachine.supported",
        L"/Applications", L"/Developer", L"/Library", L"/System", L"/Volumes", L"/bin", L"/cores", L"/dev", L"/etc",
        L"/mach_kernel", L"/mach_kernel.ctfsys", L"/net", L"/opt", L"/private", L"/sbin", L"/tmp", L"/usr",
        L"/var",
        L"/.fseventsd", L"/.DS_Store", L"/.Trashes", L"/.com.apple.timemachine.supported", L"/.Spotlight-V100",
        L"/.vol", L"/Network",
        L"/proc", L"/sys", L"/run", L"/boot", L"/lib", L"/lib32", L"/lib64", L"/libx32", L"/media", L"/mnt",
        L"/snap", L"/lost+found", L"/initrd.img", L"/initrd.img.old", L"/vmlinuz", L"/vmlinuz.old"};
    return entries;
}

bool UserFolders::isPathTargetable(const std::wstring& path)
{
    // Each call builds a new snapshot, with one stat per refused entry, so a loop over many paths
    // should keep its own Snapshot.
    return Snapshot().isPathTargetable(path);
}

UserFolders::Snapshot::Snapshot()
{
    for (const std::wstring& entry : refusedEntries()) {
        const std::string e = narrow(entry);
        m_names.insert(e);
        struct stat st;
        // stat follows links: where /bin links to /usr/bin, the recorded object is /usr/bin, which
        // is then refused under that path too. An entry that cannot be read is kept by name only.
        if (::stat(e.c_str(), &st) == 0)
            m_objects.emplace(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    }
}

bool UserFolders::Snapshot::isPathTargetable(const std::wstring& path) const
{
    namespace fs = boost::filesystem;
    fs::path p;
    try {
        p = fs::path(narrowPath(path));
    } catch (const FileException&) {
        return false; // not a name this system can hold
    }
    return isSystemPathTargetable(p);
}

bool UserFolders::Snapshot::isSystemPathTargetable(const boost::filesystem::path& p) const
{
    namespace fs = boost::filesystem;
    // A link is refused, so the entry's own status is all that counts.
    struct stat own;
    // Zero means own was filled. A missing entry, or a parent that is not a folder, is a plain
    // "no"; other errors, such as denied access, throw so that they are not mistaken for a
    // refusal.
    if (const int error = ListedStatus::ownStatus(p, own)) {
        if (error == ENOENT || error == ENOTDIR)
            return false;
        throw fs::filesystem_error("boost::filesystem::symlink_status", p,
                                   boost::system::error_code(error, boost::system::system_category()));
    }
    if (!S_ISDIR(own.st_mode) && !S_ISREG(own.st_mode))
        return false;
    // Comparing objects catches other spellings, such as /home/../usr for /usr.
    if (m_objects.count(std::make_pair(static_cast<unsigned long long>(own.st_dev),
                                       static_cast<unsigned long long>(own.st_ino))))
        return false;
    // Whole-name, case-sensitive match at any depth.
    return m_names.count(fileNameOf(p)) == 0;
}

} // namespace tools
} // namespace qx
