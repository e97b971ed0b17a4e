#include "diskfiledao/DeviceFolders.h"

#include "diskfiledao/DevicePaths.h"
#include "platform/Env.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace qx {
namespace diskfiledao {

using qx::platform::ErrorCodes;
using qx::tools::FileSystemTools;

namespace {

// The elements of `folder` below `base`; ".." refused (it could lead out).
std::vector<std::string> elementsBelow(const boost::filesystem::path& folder, const boost::filesystem::path& base)
{
    std::vector<std::string> elements;
    if (!DevicePaths::elementsBelow(folder, base, elements))
        throw qx::tools::FileException("A path element leads out of its folder on the backup device",
                                       qx::tools::widenPath(folder.string()), std::wstring(), ErrorCodes::kIo);
    return elements;
}

// Whether the path names a folder now; false when it is missing. Any other
// failure to look is thrown with its code.
bool isFolder(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (errno == ENOENT || errno == ENOTDIR)
        return false;
    throw qx::tools::FileException("Failed to create directory", qx::tools::widenPath(path), std::wstring(),
                                   ErrorCodes::fromErrno(errno));
}

// How often a glance looks at the folders themselves when the mount table
// did not change.
const unsigned kGlancesPerLook = 64;

} // namespace

DeviceFolders::DeviceFolders(path profileFolder, std::list<path> roots)
    : m_profileFolder(DevicePaths::rootText(profileFolder)), m_roots(std::move(roots))
{
    remember();
}

void DeviceFolders::remember()
{
    qx::platform::VolumeIdentity volume;
    const bool identified = qx::platform::Env::fileSystem()->volumeOf(m_profileFolder.string(), volume) == 0;
    std::vector<std::string> there;
    for (const path& root : m_roots) {
        struct stat st;
        if (::lstat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            there.push_back(DevicePaths::rootText(root));
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_identified = identified;
    m_volume = volume;
    m_seen.insert(there.begin(), there.end());
    m_lookedAtChanges = 0;
}

void DeviceFolders::throwGone(const path& at)
{
    throw qx::tools::FileException("The backup device is not there any more", qx::tools::widenPath(at.string()),
                                   std::wstring(), ErrorCodes::kNoDevice);
}

bool DeviceFolders::isSeen(const std::string& root) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen.count(root) != 0;
}

void DeviceFolders::markSeen(const std::string& root)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.insert(root);
}

void DeviceFolders::make(const path& folder)
{
    // The deepest place the folder lies below: a root, else the profile folder.
    std::string base;
    bool isRoot = false;
    for (const path& root : m_roots)
        if (DevicePaths::isUnder(folder, root)) {
            base = DevicePaths::rootText(root);
            isRoot = true;
            break;
        }
    if (base.empty() && DevicePaths::isUnder(folder, m_profileFolder))
        base = m_profileFolder.string();
    if (base.empty()) {
        FileSystemTools::create_directories(qx::tools::widenPath(folder.string()));
        return;
    }
    const std::vector<std::string> elements = elementsBelow(folder, base);
    if (isRoot && !isFolder(base)) {
        // A root is made once, below a profile folder that is there.
        if (isSeen(base) || !FileSystemTools::create_directory(qx::tools::widenPath(base)))
            throwGone(base);
        markSeen(base);
    } else if (!isRoot && !isFolder(base)) {
        throwGone(base);
    } else if (isRoot) {
        markSeen(base);
    }
    const std::string top = base == "/" ? std::string() : base;
    if (elements.empty())
        return;
    // Mostly the parent is there (a run makes the folders of a tree from
    // the top): the folder alone, one call instead of two per element.
    // Otherwise, and on any failure, from the base down, which names the
    // element that failed.
    std::string whole = top;
    for (const std::string& element : elements)
        whole += "/" + element;
    try {
        if (FileSystemTools::create_directory(qx::tools::widenPath(whole)))
            return;
    } catch (const qx::tools::FileException&) {
    }
    std::string walked = top;
    for (const std::string& element : elements) {
        walked += "/" + element;
        if (!FileSystemTools::create_directory(qx::tools::widenPath(walked)))
            throwGone(walked); // its parent went away meanwhile
    }
}

bool DeviceFolders::isGone() const
{
    bool identified;
    qx::platform::VolumeIdentity remembered;
    std::vector<std::string> seen;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        identified = m_identified;
        remembered = m_volume;
        seen.assign(m_seen.begin(), m_seen.end());
    }
    qx::platform::VolumeIdentity now;
    const int e = qx::platform::Env::fileSystem()->volumeOf(m_profileFolder.string(), now);
    if (e == ENOENT || e == ENOTDIR || (e == 0 && identified && now != remembered))
        return true;
    for (const std::string& root : seen) {
        struct stat st;
        if (::lstat(root.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
            return true;
    }
    return false;
}

bool DeviceFolders::isGoneAtAGlance() const
{
    // Read before the look: a change while it looks is seen at the next glance.
    const std::uint64_t changes = qx::platform::Env::fileSystem()->mountTableChanges();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (changes != 0 && changes == m_lookedAtChanges && ++m_glances < kGlancesPerLook)
            return false;
        m_glances = 0;
    }
    const bool gone = isGone();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lookedAtChanges = gone ? 0 : changes;
    return gone;
}

bool DeviceFolders::isMountTableAsLooked() const
{
    const std::uint64_t changes = qx::platform::Env::fileSystem()->mountTableChanges();
    std::lock_guard<std::mutex> lock(m_mutex);
    return changes != 0 && changes == m_lookedAtChanges;
}

} // namespace diskfiledao
} // namespace qx
