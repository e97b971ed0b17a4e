/*
 * Serves profiles that lie in different folders by joining the catalogue, which knows where each
 * profile is, with an inner ProfileDao that works on one folder at a time. An operation on a
 * profile's content looks up its row, points the inner object at the row's folder through
 * setDaoPath and then delegates. That current folder is shared state, so the lock is held from the
 * switch to the end of the delegated call. Creating, moving and removing change both the disk and
 * the catalogue, and the order of their steps decides what remains after a failure.
 */
#include "desktop/profile/DesktopProfileProxyDao.h"

#include "app/PathProvider.h"
#include "app/ProfileDao.h"
#include "app/ProfileInfo.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "desktop/profile/DesktopProfileCatalog.h"
#include "platform/SecureRandom.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/PathTools.h"
#include "tools/Strings.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx {
namespace desktop {
namespace profile {

using app::PathProvider;
using tools::FileSystemTools;
// Recursive because methods holding the lock call others that take it again, for example remove,
// then setDefaultProfile. A plain mutex would deadlock there.
typedef boost::recursive_mutex::scoped_lock Lock;

namespace {

std::wstring localized(const wchar_t* key)
{
    return coreres::CoreRes::getLocalizedPath(key).wstring();
}

// Anything stands at the path (a link is not followed); false on any error
// (a device that went away counts as absent).
bool lexists(const std::wstring& path)
{
    struct stat st;
    return ::lstat(tools::narrowPath(path).c_str(), &st) == 0;
}

// Compares device and inode, and stat follows links, so two spellings of one folder, or a link to
// it, count as the same. If either cannot be read, only equal texts match.
bool sameFolder(const std::wstring& a, const std::wstring& b)
{
    struct stat sa, sb;
    if (::stat(tools::narrowPath(a).c_str(), &sa) != 0 || ::stat(tools::narrowPath(b).c_str(), &sb) != 0)
        return a == b;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// "/a/b" gives "/a", "/a" gives "/", and a path without a slash gives an empty string.
std::wstring parentOf(const std::wstring& path)
{
    const std::wstring::size_type slash = path.find_last_of(L'/');
    if (slash == std::wstring::npos)
        return std::wstring();
    return slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
}

// A trailing slash yields an empty name ("/a/b/" gives ""), so callers strip it first, as
// refreshDb does.
std::wstring lastElementOf(const std::wstring& path)
{
    const std::wstring::size_type slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Reads errno, so it has to follow the failing call directly, with nothing in between that could
// change it.
[[noreturn]] void systemFailure(const std::string& what, const std::string& path)
{
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// The whole tree of `from` at `to`, nothing left out: folders, files with
// their modes and times (FileSystemTools::copy_file), links as links.
// Devices, pipes and sockets are not copied.
void copyTree(const std::string& from, const std::string& to)
{
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        systemFailure("Failed to read", from);
    // Tested on the result of lstat, so a link is recreated with its own target text and never
    // followed out of the tree.
    if (S_ISLNK(st.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(from.c_str(), &target[0], target.size());
        // readlink cuts a longer target without saying so. A full buffer may therefore hold a
        // shortened target and is refused.
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            systemFailure("Failed to read link", from);
        target.resize(static_cast<std::size_t>(n));
        if (::symlink(target.c_str(), to.c_str()) != 0)
            systemFailure("Failed to copy link", to);
        return;
    }
    if (S_ISREG(st.st_mode)) {
        FileSystemTools::copy_file(tools::widenPath(from), tools::widenPath(to));
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    // Created writable for the owner so that it can be filled even when the source folder is
    // read-only; the real mode is set last. A folder with mode 0500 is 0700 while it is being
    // copied. mkdir also fails if something already stands there, so trees are never merged.
    if (::mkdir(to.c_str(), 0700) != 0)
        systemFailure("Failed to create folder", to);
    DIR* folder = ::opendir(from.c_str());
    if (folder == nullptr)
        systemFailure("Failed to read folder", from);
    std::unique_ptr<DIR, int (*)(DIR*)> closer(folder, ::closedir);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. The
    // names are collected first and copied after the check, so that errno values from the copying
    // cannot disturb it.
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (errno != 0)
        systemFailure("Failed to read folder", from);
    for (const std::string& name : names)
        copyTree(from + "/" + name, to + "/" + name);
    ::chmod(to.c_str(), st.st_mode & 07777);
}

// Turns 6 random bytes into 12 hex digits, high half first: the byte 0xa7 becomes "a7".
std::string uniqueSuffix()
{
    unsigned char bytes[6];
    platform::SecureRandom::fill(bytes, sizeof bytes);
    static const char* const hex = "0123456789abcdef";
    std::string text;
    for (const unsigned char b : bytes) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

} // namespace

DesktopProfileProxyDao::DesktopProfileProxyDao(
    const std::wstring& folder, const std::shared_ptr<options::ITargetFactory>& targetFactory,
    const std::shared_ptr<options::IFilterFactory>& filterFactory,
    const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory)
    : inner_(std::make_shared<app::ProfileDao>(folder, targetFactory, filterFactory, hostPropertiesFactory)),
      catalog_(std::make_shared<DesktopProfileCatalog>(PathProvider::completeAndNormalize(folder))),
      storeFolder_(PathProvider::completeAndNormalize(folder))
{
}

DesktopProfileProxyDao::~DesktopProfileProxyDao() = default;

// Joins destination and checked name: "/mnt/d" and "Home" give "/mnt/d/Home" when the check
// returns the name unchanged.
std::wstring DesktopProfileProxyDao::profilePathIn(const std::wstring& destination, const std::wstring& name) const
{
    return PathProvider::completeAndNormalize(destination + L"/" + app::ProfileDao::checkProfileName(name));
}

// Does nothing when the inner object already works on that folder, which saves a reload but also
// means no refresh. A caller that needs fresh content there must call setDirty itself, as remove
// does. The result of list() is dropped; the call is made for its effect on the inner object.
void DesktopProfileProxyDao::setDaoPath(const std::wstring& folder) const
{
    Lock lock(mutex_);
    if (sameFolder(folder, inner_->getRootPath()))
        return;
    inner_->setPath(folder);
    inner_->setDirty();
    inner_->list();
}

// Answers from the catalogue alone, so profiles whose volume is currently absent are listed too.
std::vector<std::wstring> DesktopProfileProxyDao::list() const
{
    Lock lock(mutex_);
    std::vector<std::wstring> names;
    for (const auto& entry : catalog_->list())
        names.push_back(entry->getName());
    return names;
}

// An unknown name and a destination that cannot be reached both end in std::invalid_argument, with
// different messages. The destination is checked before the inner object is switched to it.
app::Profile DesktopProfileProxyDao::read(const std::wstring& name) const
{
    Lock lock(mutex_);
    const std::shared_ptr<DesktopProfileEntry> entry = catalog_->readByName(name);
    if (!lexists(entry->getBackupPath()))
        throw std::invalid_argument("Profile doesn't exist");
    setDaoPath(entry->getBackupPath());
    return inner_->read(name);
}

bool DesktopProfileProxyDao::create(const std::wstring& givenName,
                                    const std::shared_ptr<app::PasswordManager>& passwordManager)
{
    QX_LOG_FUNCTION(log);
    const std::wstring name = app::ProfileDao::checkProfileName(givenName, true);
    Lock lock(mutex_);
    try {
        // A lookup that succeeds means the name is taken. Only the "no row" exception lets the
        // creation go on; a database failure is a different type and leaves the method before
        // anything is made on disk.
        catalog_->readByName(name);
        return false;
    } catch (const std::invalid_argument&) {
        // No row: go on.
    }
    setDaoPath(storeFolder_);
    const std::wstring profilePath = profilePathIn(storeFolder_, name);
    // Must be noted before the creation, because afterwards a folder made by this call looks the
    // same as one that was already there.
    const bool folderExisted = lexists(profilePath);
    if (!inner_->create(name, passwordManager))
        return false;
    try {
        const app::Profile profile = inner_->read(name);
        // The first profile entered becomes the default; this has to be asked before the insert,
        // while the catalogue is still empty.
        const bool isDefault = catalog_->list().empty();
        catalog_->insert(DesktopProfileEntry(name, profile.getProfileInfo()->getUID(), storeFolder_,
                                             tools::PathTools::GetDiskSerialFromPath(storeFolder_), isDefault));
    } catch (const std::exception& e) {
        log << "entering the new profile: " << e.what();
        // A folder that was there before the creation may hold the user's
        // files: only a folder this call made goes.
        if (!folderExisted) {
            try {
                FileSystemTools::remove(profilePath);
            } catch (const std::exception& removal) {
                log << "cannot remove the new profile's folder: " << removal.what();
            }
        }
        // The inner object has just created this profile, so it is marked dirty rather than left
        // to rely on what it knew before the clean-up.
        inner_->setDirty();
        throw std::runtime_error("Error inserting profile in catalog");
    }
    return true;
}

// The row is found by the name the profile carries, so a name the catalogue does not know ends in
// std::invalid_argument. Only the profile itself is written; its row stays as it is.
bool DesktopProfileProxyDao::update(const app::Profile& profile)
{
    Lock lock(mutex_);
    const std::shared_ptr<DesktopProfileEntry> entry = catalog_->readByName(profile.getProfileName());
    setDaoPath(entry->getBackupPath());
    return inner_->update(profile);
}

// The row goes first and stays gone even if deleting the files throws. If the removed profile was
// the default, the first remaining one takes over on both paths: with A (default) and B, removing
// A makes B the default. Removing the last profile leaves no default.
bool DesktopProfileProxyDao::remove(const std::wstring& name)
{
    Lock lock(mutex_);
    const std::shared_ptr<DesktopProfileEntry> entry = catalog_->readByName(name);
    const bool wasDefault = entry->isDefaultProfile();
    if (!catalog_->remove(entry->getUID()))
        throw std::runtime_error("Error removing profile from catalog");
    bool removed = false;
    try {
        setDaoPath(entry->getBackupPath());
        // setDaoPath may have returned early because the folder was already current, so a reload
        // is forced here before deleting.
        inner_->setDirty();
        inner_->list();
        removed = inner_->remove(name);
    } catch (...) {
        if (wasDefault) {
            const auto rest = catalog_->list();
            if (!rest.empty())
                setDefaultProfile(rest.front()->getName());
        }
        throw;
    }
    if (wasDefault) {
        const auto rest = catalog_->list();
        if (!rest.empty())
            setDefaultProfile(rest.front()->getName());
    }
    return removed;
}

std::wstring DesktopProfileProxyDao::getProfileDestination(const std::wstring& name) const
{
    Lock lock(mutex_);
    return catalog_->readByName(name)->getBackupPath();
}

std::wstring DesktopProfileProxyDao::getProfilePath(const std::wstring& name) const
{
    Lock lock(mutex_);
    return profilePathIn(catalog_->readByName(name)->getBackupPath(), name);
}

// Not the entry's getBackupPath, which is the destination. For destination "/mnt/d" and name
// "Home", getProfileDestination gives "/mnt/d", getProfilePath "/mnt/d/Home", and this the
// localized subfolder inside the latter. getProfilePath takes the lock.
std::wstring DesktopProfileProxyDao::getBackupPath(const std::wstring& name) const
{
    return PathProvider::completeAndNormalize(getProfilePath(name) + L"/" + localized(L"APP_BACKUP_PATH"));
}

// Ignored on purpose of the design here: the working folder follows each profile's row, and new
// profiles go to storeFolder_, fixed at construction.
void DesktopProfileProxyDao::setPath(const std::wstring&) {}

void DesktopProfileProxyDao::setDirty()
{
    Lock lock(mutex_);
    inner_->setDirty();
}

// An empty catalogue and one without a flagged row both end in std::logic_error.
std::wstring DesktopProfileProxyDao::getDefaultProfile() const
{
    Lock lock(mutex_);
    for (const auto& entry : catalog_->list()) {
        if (entry->isDefaultProfile())
            return entry->getName();
    }
    throw std::logic_error("No default profile set");
}

// Clears the flag on other default rows and sets it on the chosen one in a single transaction, so
// a failure leaves the former default in place. With A as default and B chosen, the changes are A
// cleared, then B set. An unknown name throws before anything is written.
void DesktopProfileProxyDao::setDefaultProfile(const std::wstring& name)
{
    Lock lock(mutex_);
    DesktopProfileEntry chosen = *catalog_->readByName(name);
    std::vector<DesktopProfileEntry> changes;
    for (const auto& entry : catalog_->list()) {
        if (entry->isDefaultProfile() && entry->getUID() != chosen.getUID()) {
            DesktopProfileEntry cleared = *entry;
            cleared.setDefaultProfile(false);
            changes.push_back(cleared);
        }
    }
    chosen.setDefaultProfile(true);
    changes.push_back(chosen);
    if (!catalog_->updateTogether(changes))
        throw std::runtime_error("Error updating new defaultProfile");
}

// More than a query: when the profile is not at its recorded place, it is searched for on the
// volume with the recorded serial, and a match rewrites the row. If the row says
// "/media/a/Backups" and the candidate "/media/b/Backups" holds the same profile, the row then
// names the second. An unknown name throws instead of returning false.
bool DesktopProfileProxyDao::isAvailable(const std::wstring& name) const
{
    QX_LOG_FUNCTION(log);
    log << "isAvailable";
    Lock lock(mutex_);
    const std::shared_ptr<DesktopProfileEntry> entry = catalog_->readByName(name);
    const std::wstring profilePath = profilePathIn(entry->getBackupPath(), name);
    if (lexists(profilePath))
        return true;
    log << "strPath = " << tools::narrow(entry->getBackupPath());
    // Without a serial nothing says which volume to look on.
    if (entry->getDiskSerial().empty())
        return false;
    std::vector<std::wstring> candidates;
    try {
        candidates = tools::PathTools::GetPotentialPathsWithDiskSerial(entry->getDiskSerial(), entry->getBackupPath());
    } catch (const std::exception& e) {
        log << "drive no more reachable: " << e.what();
        return false;
    }
    for (const std::wstring& candidate : candidates) {
        log << tools::narrow(candidate);
        // The serial's own text comes back when no volume carries it: not a
        // place on this computer.
        if (candidate.empty() || candidate[0] != L'/')
            continue;
        if (!lexists(profilePathIn(candidate, name))) {
            log << "drive no more reachable " << tools::narrow(candidate);
            continue;
        }
        try {
            // The inner object stays on this folder even if the candidate is rejected. Methods
            // that read or write a profile choose their folder again first.
            setDaoPath(candidate);
            const app::Profile found = inner_->read(name);
            // Another profile may have the same name on that volume; only an equal uid proves it
            // is this one.
            if (found.getProfileInfo()->getUID() != entry->getUID()) {
                log << "Bad uid";
                continue;
            }
        } catch (const std::exception& e) {
            log << "reading the profile found: " << e.what();
            continue;
        }
        DesktopProfileEntry moved = *entry;
        moved.setBackupPath(PathProvider::completeAndNormalize(candidate));
        // Without the new path in the row, later calls would still look in the old place, so a
        // failed update is an error rather than a true result.
        if (!catalog_->update(moved))
            throw std::runtime_error("Error updating profile in catalog");
        return true;
    }
    return false;
}

// Copies to a temporary name, renames the copy into place, switches the row, and only then deletes
// the old folder. Up to the switch the row names the untouched original, so a failure before it
// costs nothing but the new copy.
void DesktopProfileProxyDao::moveProfileToDestination(const std::wstring& name, const std::wstring& destination)
{
    QX_LOG_FUNCTION(log);
    Lock lock(mutex_);
    DesktopProfileEntry entry = *catalog_->readByName(name);
    const std::wstring checked = app::ProfileDao::checkProfileName(name);
    const std::wstring oldFolder = profilePathIn(entry.getBackupPath(), checked);
    const std::wstring target = PathProvider::completeAndNormalize(destination);
    if (sameFolder(parentOf(oldFolder), target))
        return;
    // copyTree would otherwise come across its own growing copy inside the source and never
    // finish.
    if (FileSystemTools::isBeneath(oldFolder, target))
        throw std::runtime_error("Failed to move profile: the destination lies inside the profile's folder");
    const std::wstring newFolder = PathProvider::completeAndNormalize(target + L"/" + checked);
    if (lexists(newFolder))
        throw std::runtime_error("Failed to move profile: the destination already holds a profile of that name");
    // The copy is built inside the destination folder, so the final rename stays on one volume and
    // takes effect in a single step. For "Home" in "/mnt/d" the name looks like
    // "/mnt/d/.Home.moving-3fa90c17be42".
    const std::string partial = tools::narrowPath(target) + "/." + tools::narrowPath(checked) + ".moving-" +
                                uniqueSuffix();
    try {
        FileSystemTools::create_directories(target);
        copyTree(tools::narrowPath(oldFolder), partial);
        // The earlier check may be outdated after a long copy. RENAME_NOREPLACE makes the rename
        // fail if something has appeared at the new path, where a plain rename could replace an
        // empty folder.
        if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, tools::narrowPath(newFolder).c_str(),
                        RENAME_NOREPLACE) != 0)
            systemFailure("Failed to move profile to", tools::narrowPath(newFolder));
    } catch (const std::exception& e) {
        log << "the move failed: " << e.what();
        try {
            FileSystemTools::remove(tools::widenPath(partial));
        } catch (const std::exception& removal) {
            log << "cannot remove the partial copy: " << removal.what();
        }
        // The message is kept but the type becomes std::runtime_error, whatever the copying threw.
        throw std::runtime_error(e.what());
    }
    // Path and serial change together: isAvailable uses the serial to find the volume again, so it
    // must belong to the volume that holds the new path.
    entry.setBackupPath(target);
    entry.setDiskSerial(tools::PathTools::GetDiskSerialFromPath(target));
    if (!catalog_->update(entry)) {
        // The old place stays the profile's: the new copy goes again.
        try {
            FileSystemTools::remove(newFolder);
        } catch (const std::exception& removal) {
            log << "cannot remove the new copy: " << removal.what();
        }
        throw std::runtime_error("Error updating profile in catalog");
    }
    try {
        FileSystemTools::remove(oldFolder);
    } catch (const std::exception& e) {
        // The profile is complete at its new place; a leftover is only space.
        log << "cannot remove the old folder: " << e.what();
    }
    setDaoPath(target);
}

// Enters the given profile folders in the catalogue, one by one. A uid not yet known gets a new
// row, a known uid under the same name gets its location updated, and a known uid under another
// name is refused. Most problems are collected by path and thrown together at the end, so one bad
// folder does not keep the others out.
bool DesktopProfileProxyDao::refreshDb(const std::list<std::wstring>& profileFolders)
{
    QX_LOG_FUNCTION(log);
    Lock lock(mutex_);
    ErrorMap errors;
    for (const std::wstring& given : profileFolders) {
        std::wstring path = given;
        // "/mnt/d/Home//" becomes "/mnt/d/Home", which then splits into "Home" and "/mnt/d". The
        // size check keeps "/" itself from becoming empty.
        while (path.size() > 1 && path[path.size() - 1] == L'/')
            path.erase(path.size() - 1);
        const std::wstring name = lastElementOf(path);
        const std::wstring destination = parentOf(path);
        std::shared_ptr<app::Profile> profile;
        try {
            setDaoPath(destination);
            profile = std::make_shared<app::Profile>(inner_->read(name));
            // The folder's name must match the name inside the profile, because paths are later
            // built from the catalogue's name.
            if (profile->getProfileName() != name)
                throw std::runtime_error("the profile file names another profile");
        } catch (const std::exception& e) {
            log << "reading " << tools::narrow(path) << ": " << e.what();
            errors.emplace(path, std::runtime_error("read error"));
            continue;
        }
        const std::wstring uid = profile->getProfileInfo()->getUID();
        std::shared_ptr<DesktopProfileEntry> known;
        try {
            known = catalog_->readByUid(uid);
        } catch (const std::invalid_argument&) {
            // Not in the catalogue yet.
        }
        if (!known) {
            try {
                const bool isDefault = catalog_->list().empty();
                // If another uid already holds this name, the insert throws
                // "sql_constraint_error", which is recorded for this path while the loop goes on.
                catalog_->insert(DesktopProfileEntry(name, uid, destination,
                                                     tools::PathTools::GetDiskSerialFromPath(path), isDefault));
            } catch (const std::runtime_error& e) {
                errors.emplace(path, e);
                continue;
            }
            inner_->setDirty();
            inner_->list();
            try {
                inner_->update(*profile);
            } catch (const tools::FileException&) {
                // A full or read-only device: the profile is listed as it lies.
            }
        } else if (known->getName() == name) {
            // Copying the known row keeps its uid, name and default flag; only the location is
            // replaced.
            DesktopProfileEntry moved = *known;
            moved.setBackupPath(destination);
            moved.setDiskSerial(tools::PathTools::GetDiskSerialFromPath(destination));
            // Unlike the collected errors, this one ends the whole run at once; rows handled
            // before it stay changed.
            if (!catalog_->update(moved))
                throw std::runtime_error("Error updating profile in catalog");
        } else {
            errors.emplace(path, std::runtime_error("update error"));
        }
    }
    // Callers learn of failures only by catching the ErrorMap; when the method returns, the result
    // is true.
    if (!errors.empty())
        throw errors;
    return errors.empty();
}

} // namespace profile
} // namespace desktop
} // namespace qx
