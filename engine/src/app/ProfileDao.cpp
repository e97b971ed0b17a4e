/*
 * Turns profile names into folders below one root and moves profiles between memory and the XML
 * file in each folder, with a cached list of names beside the disk. An operation that reaches the
 * disk by name first passes the name through checkProfileName, then takes the mutex, then works
 * through the methods ending in Locked. Those methods expect the mutex held and a checked name;
 * the mutex is not recursive, so a public locking method called from one of them would hang.
 * Reading goes from the file's text through profileRoot to Profile::load. Writing goes through
 * saveLocked, and update first compares the stored uid and brings the keys into the record. The
 * cache is rebuilt by listLocked only while m_dirty is set.
 */
#include "app/ProfileDao.h"

#include "app/PasswordManager.h"
#include "app/PathProvider.h"
#include "app/ProfileInfo.h"
#include "app/ProfileVersionMismatchException.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "options/IncludeExtensionFilter.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "platform/ErrorCodes.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <tinyxml.h>

#include <boost/algorithm/string/case_conv.hpp>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace qx {
namespace app {

using tools::FileSystemTools;

// One comma-separated string, handed whole to the filter in createDefaultSyncRule. The literals
// are joined by the compiler, so each line but the last must end with a comma, or two extensions
// would run together.
const wchar_t* const ProfileDao::kDefaultExtensions =
    L"doc,dot,rtf,txt,pdf,docx,dotx,mht,htm,html,sdw,wpg,vor,odt,sxw,ott,stw,wpd,tex,text,"
    L"cdr,eps,ai,jpg,jpeg,bmp,gif,tif,tiff,raw,png,psp,psd,xcf,svg,"
    L"xls,xlt,xltx,xlsx,csv,qpw,sdc,ods,sxc,ots,stc,"
    L"ppt,pot,pptx,cmx,sdd,sda,odg,odp,sxi,otp,sti,pps,ppsx,shw";

namespace {

// Counted in UTF-8 bytes, not characters: 127 two-byte letters give 254 bytes and pass, 128 give
// 256 and are refused.
const std::size_t kMaxNameBytes = 255;

// A fixed table rather than iswspace, so that the trimming of a name does not change with the
// process locale. Tab to carriage return and 0x85 are also control characters: they are trimmed at
// the ends of a name but refused inside it.
bool isWhiteSpace(wchar_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000;
}

// Covers NUL too, which would otherwise cut the path short at the system calls that take C
// strings.
bool isControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// The single way out for a refused name, so that each rule in checkProfileName gives the same
// message. It never returns, so the callers need no return after it.
[[noreturn]] void badName()
{
    throw std::invalid_argument("Bad profile name");
}

// Anything at all stands at the path (a link is not followed).
bool lexists(const std::wstring& path)
{
    // lstat and not stat: a link whose target is missing still occupies the name. Any error of
    // lstat, a refused permission included, answers false just like a missing item.
    struct stat st;
    return ::lstat(tools::narrowPath(path).c_str(), &st) == 0;
}

std::wstring localized(const wchar_t* key)
{
    // The folder and file names come from the resources by key, so code here must not spell them
    // out.
    return coreres::CoreRes::getLocalizedPath(key).wstring();
}

bool sameExistingFolder(const std::wstring& a, const std::wstring& b)
{
    // Compares device and inode, so two spellings of a path, or a link and its target, count as
    // the same folder. When either path cannot be examined the answer is false.
    struct stat sa, sb;
    return ::stat(tools::narrowPath(a).c_str(), &sa) == 0 && ::stat(tools::narrowPath(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Takes the group's and the others' rights away from an item of ours; an
// item of another owner, or a file system without modes, is left alone.
void closeToOthers(const std::wstring& path)
{
    struct stat st;
    const std::string p = tools::narrowPath(path);
    // A link is skipped because chmod would follow it and change the target. An item with no right
    // for group or others is left untouched, which saves a needless change on each save.
    if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) == 0)
        return;
    // The mask keeps the owner's bits and drops the rest: a folder of 0755 becomes 0700, a file of
    // 0644 becomes 0600. A failure is passed over so that a save still succeeds on a device
    // without modes.
    if (::chmod(p.c_str(), st.st_mode & 0700) != 0) {
        // A FAT or exFAT device: there is no mode to keep.
    }
}

// The vault edition keeps every folder it makes below its data folder
// closed to other users: a copy of the vault's folder made with the usual
// tools then carries no open mode along.
bool closesItsFolders()
{
    return coreres::CoreRes::translate(L"IS_VAULT") == L"true";
}

// The "profile" root of a profile file's text; throws what is wrong.
const TiXmlElement& profileRoot(TiXmlDocument& document, const std::string& bytes)
{
    tools::TiXmlTools::parseText(document, bytes);
    // TinyXML records a parse error in the document instead of throwing, so it has to be asked for
    // here before the root is used.
    if (document.Error())
        throw std::runtime_error(std::string("the profile file does not parse: ") + document.ErrorDesc());
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "profile")
        throw std::runtime_error("the profile file has no \"profile\" root");
    // Demanded here because Profile::load keeps the profile's own record when this child is
    // missing: a damaged file would then read as a fresh profile without keys. copyStoredKeys also
    // uses the child without testing it again.
    if (root->FirstChildElement("profileinfo") == nullptr)
        throw std::runtime_error("the profile file has no \"profileinfo\"");
    // The element belongs to the document passed in, so the caller must keep that document alive
    // as long as it uses the result.
    return *root;
}

} // namespace

ProfileDao::ProfileDao(const std::wstring& rootPath,
                       const std::shared_ptr<options::ITargetFactory>& targetFactory,
                       const std::shared_ptr<options::IFilterFactory>& filterFactory,
                       const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory,
                       const std::string& edition)
    : m_rootPath(PathProvider::completeAndNormalize(rootPath)), m_targetFactory(targetFactory),
      m_filterFactory(filterFactory), m_hostPropertiesFactory(hostPropertiesFactory), m_edition(edition)
{
    if (m_rootPath.empty())
        throw std::invalid_argument("ProfileDao: the root folder is empty");
    // Only an empty place is filled. No lock is needed in the constructor, since no other thread
    // can know the store yet.
    if (!lexists(m_rootPath))
        FileSystemTools::create_directories(m_rootPath);
    if (closesItsFolders())
        closeToOthers(m_rootPath);
}

ProfileDao::~ProfileDao() = default;

std::string ProfileDao::defaultEdition()
{
    return tools::narrow(coreres::CoreRes::getBranding());
}

std::wstring ProfileDao::checkProfileName(const std::wstring& name, bool creating)
{
    std::wstring::size_type first = 0;
    std::wstring::size_type last = name.size();
    while (first < last && isWhiteSpace(name[first]))
        ++first;
    // The bound on first stops this loop for a name of blanks only: for three spaces the first
    // loop ends at 3, nothing is left to cut, and the empty result is refused below.
    while (last > first && isWhiteSpace(name[last - 1]))
        --last;
    const std::wstring trimmed = name.substr(first, last - first);
    // "." and ".." are refused after trimming, so " .. " cannot pass either; joined to the root
    // they would name the root itself or its parent.
    if (trimmed.empty() || trimmed == L"." || trimmed == L"..")
        badName();
    for (const wchar_t c : trimmed) {
        if (c == L'/' || isControl(c))
            badName();
        // Tested only for new names, so a folder already called "a:b" can still be listed, read
        // and removed.
        if (creating && std::wstring(L":?*/\\<>\"|").find(c) != std::wstring::npos)
            badName();
    }
    const std::string utf8 = tools::narrow(trimmed);
    if ((utf8 == "???" && trimmed != L"???") || utf8.size() > kMaxNameBytes)
        badName();
    return trimmed;
}

std::wstring ProfileDao::getRootPath() const
{
    // The lock covers the copying of the string, which setPath may be replacing in another thread.
    boost::mutex::scoped_lock lock(m_mutex);
    return m_rootPath;
}

std::wstring ProfileDao::profilePathLocked(const std::wstring& checkedName) const
{
    // Expects a name from checkProfileName: a "/" or ".." in it could lead out of the root.
    return PathProvider::completeAndNormalize(m_rootPath + L"/" + checkedName);
}

std::wstring ProfileDao::optionPathLocked(const std::wstring& checkedName) const
{
    return PathProvider::completeAndNormalize(profilePathLocked(checkedName) + L"/" +
                                              localized(L"APP_OPTIONS_PATH"));
}

bool ProfileDao::hasProfileFile(const std::wstring& checkedName) const
{
    struct stat st;
    // lstat makes a link at this place fail the plain-file test, even when it points to a good
    // profile file.
    return ::lstat(tools::narrowPath(optionPathLocked(checkedName)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::wstring ProfileDao::getProfilePath(const std::wstring& name) const
{
    // Checked before the lock is taken, since the check uses no state of the store and may throw.
    const std::wstring checked = checkProfileName(name);
    boost::mutex::scoped_lock lock(m_mutex);
    return profilePathLocked(checked);
}

std::wstring ProfileDao::getBackupPath(const std::wstring& name) const
{
    const std::wstring checked = checkProfileName(name);
    boost::mutex::scoped_lock lock(m_mutex);
    return PathProvider::completeAndNormalize(profilePathLocked(checked) + L"/" +
                                              localized(L"APP_BACKUP_PATH"));
}

std::wstring ProfileDao::getXmlOptionPath(const std::wstring& name) const
{
    const std::wstring checked = checkProfileName(name);
    boost::mutex::scoped_lock lock(m_mutex);
    return optionPathLocked(checked);
}

void ProfileDao::setPath(const std::wstring& path)
{
    const std::wstring root = PathProvider::completeAndNormalize(path);
    if (root.empty())
        throw std::invalid_argument("ProfileDao: the root folder is empty");
    boost::mutex::scoped_lock lock(m_mutex);
    // The same folder under another spelling keeps both the old root text and the cache. A new
    // root that does not exist yet never matches, so it goes on to be created.
    if (sameExistingFolder(root, m_rootPath))
        return;
    m_rootPath = root;
    // Marked before the disk is touched: if creating the folder throws, the names of the old root
    // are still not answered for the new one.
    m_dirty = true;
    if (!lexists(m_rootPath))
        FileSystemTools::create_directories(m_rootPath);
    if (closesItsFolders())
        closeToOthers(m_rootPath);
}

bool ProfileDao::isAvailable(const std::wstring&) const
{
    return true;
}

void ProfileDao::setDirty()
{
    boost::mutex::scoped_lock lock(m_mutex);
    m_dirty = true;
}

void ProfileDao::listLocked() const
{
    // Callers may call this freely: with a clean cache it costs nothing and does not see folders
    // changed from outside until setDirty is called.
    if (!m_dirty)
        return;
    QX_LOG_FUNCTION(log);
    std::vector<std::wstring> names;
    std::vector<std::wstring> unreadable;
    DIR* folder = ::opendir(tools::narrowPath(m_rootPath).c_str());
    if (folder == nullptr) {
        // An unplugged device lists no profile; the next call looks again.
        log << "cannot list the root folder";
        m_profileNames.clear();
        m_unreadableNames.clear();
        // Returns with m_dirty still set, which is what makes the next call try again.
        return;
    }
    // Closes the folder on every way out of the loop, exceptions included.
    std::unique_ptr<DIR, int (*)(DIR*)> closer(folder, ::closedir);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string byteName = entry->d_name;
        if (byteName == "." || byteName == "..")
            continue;
        std::wstring name;
        try {
            name = tools::widenPath(byteName);
            // A folder named " work" would be trimmed to "work" by each later operation and so
            // lead to another folder; it is left out instead of listed under a name that cannot
            // reach it.
            if (checkProfileName(name) != name)
                continue;
        } catch (const std::exception&) {
            continue; // a name the store could never open again
        }
        struct stat st;
        // A link to a folder is not a folder for lstat, so it is never listed as a profile.
        if (::lstat(tools::narrowPath(profilePathLocked(name)).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (hasProfileFile(name)) {
            names.push_back(name);
        } else {
            // A folder that cannot be looked into may well be a profile:
            // it is no profile to list, but no empty place either.
            struct stat file;
            // errno is read straight after the failing call, before anything else can change it. A
            // profile file that is simply missing gives ENOENT, and the folder then goes into
            // neither list.
            if (::lstat(tools::narrowPath(optionPathLocked(name)).c_str(), &file) != 0 &&
                (errno == EACCES || errno == EPERM))
                unreadable.push_back(name);
        }
    }
    // Both lists are replaced together and only after the whole folder was read, so an exception
    // on the way leaves the old lists in place and the cache dirty.
    m_profileNames.swap(names);
    m_unreadableNames.swap(unreadable);
    m_dirty = false;
}

std::vector<std::wstring> ProfileDao::list() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    listLocked();
    return m_profileNames;
}

bool ProfileDao::findLocked(const std::wstring& checkedName, std::wstring& found) const
{
    for (const std::wstring& name : m_profileNames) {
        // A plain comparison would miss "é" stored as one character against "e" with a combining
        // accent. The name handed back is the cached one, as the disk spells it, and found is
        // untouched when nothing matches.
        if (tools::isEqual(name, checkedName)) {
            found = name;
            return true;
        }
    }
    return false;
}

bool ProfileDao::create(const std::wstring& givenName,
                        const std::shared_ptr<PasswordManager>& passwordManager)
{
    QX_LOG_FUNCTION(log);
    const std::wstring name = checkProfileName(givenName, true);
    boost::mutex::scoped_lock lock(m_mutex);
    // Asks the disk and not the cache, which may not know of a profile file put there from outside
    // since it was built.
    if (lexists(optionPathLocked(name)))
        return false;
    // A profile whose folder name is the same text in another normal form
    // (made on a system that decomposes names) is the same profile.
    listLocked();
    std::wstring existing;
    if (findLocked(name, existing))
        return false;

    const std::wstring profilePath = profilePathLocked(name);
    const std::wstring backupPath =
        PathProvider::completeAndNormalize(profilePath + L"/" + localized(L"APP_BACKUP_PATH"));
    const std::wstring revisionsPath =
        PathProvider::completeAndNormalize(profilePath + L"/" + localized(L"APP_REVISIONS_PATH"));
    // These three answers must be taken before anything is made below, because undo decides by
    // them what it may delete.
    const bool profileFolderExisted = lexists(profilePath);
    const bool backupExisted = lexists(backupPath);
    const bool revisionsExisted = lexists(revisionsPath);
    // Only what this call made goes: a folder that was there before may hold
    // the user's files.
    const auto undo = [&] {
        try {
            // Removing the profile folder takes both subfolders with it. In a folder that was
            // already there, only the subfolders that were missing before are removed.
            if (!profileFolderExisted) {
                FileSystemTools::remove(profilePath);
            } else {
                if (!backupExisted)
                    FileSystemTools::remove(backupPath);
                if (!revisionsExisted)
                    FileSystemTools::remove(revisionsPath);
            }
        } catch (const std::exception& e) {
            // Errors stop here so that the caller gets the failure that led to the undo, not one
            // from the cleaning up.
            log << "cannot remove what the failed creation made: " << e.what();
        }
    };

    if (!backupExisted) {
        try {
            FileSystemTools::create_directories(backupPath);
            FileSystemTools::create_hidden_directories(revisionsPath);
            // The profile folder is in the list too, because it may have been made as the parent
            // of the backup folder.
            if (closesItsFolders())
                for (const std::wstring& made : {profilePath, backupPath, revisionsPath})
                    closeToOthers(made);
        } catch (const tools::FileException& e) {
            // With a full device the profile file could not be written either, so the creation
            // ends here. After another error it goes on, and the save below decides whether the
            // profile can exist.
            if (e.getErrorCode() == 28) {
                undo();
                throw;
            }
            log << "creating the profile's folders: " << e.what();
        }
    }

    Profile profile(m_targetFactory, m_filterFactory, name, m_hostPropertiesFactory, passwordManager,
                    m_edition);
    // getConfig gives the shared options object, not a copy, so the rule set here is part of what
    // saveLocked writes.
    createDefaultSyncRule(*profile.getConfig());
    try {
        saveLocked(profile, name);
    } catch (const std::exception& e) {
        log << "saving the new profile: " << e.what();
        undo();
        throw std::runtime_error("Failed to save profile");
    }
    // Reached only after the file was written, so a failed creation never shows up in the cache.
    // The name is appended to avoid reading the whole root again.
    m_profileNames.push_back(name);
    return true;
}

std::shared_ptr<options::SyncRule> ProfileDao::createDefaultSyncRule(options::Options& options)
{
    const std::shared_ptr<options::SyncRule> rule = options.setSyncRule(options::FILE, options::LOCAL);
    // The rule may have been there before with filters of its own; they are cleared so that the
    // filter added next is the only one.
    rule->getFilters().clear();
    rule->addFilter(std::make_shared<options::IncludeExtensionFilter>(kDefaultExtensions));
    return rule;
}

Profile ProfileDao::read(const std::wstring& name) const
{
    const std::wstring checked = checkProfileName(name);
    boost::mutex::scoped_lock lock(m_mutex);
    return readLocked(checked);
}

std::vector<std::wstring> ProfileDao::listUnreadable() const
{
    boost::mutex::scoped_lock lock(m_mutex);
    listLocked();
    return m_unreadableNames;
}

IProfileDao::Damage ProfileDao::damageOf(const std::wstring& name) const
{
    QX_LOG_FUNCTION(log);
    const std::wstring checked = checkProfileName(name);
    boost::mutex::scoped_lock lock(m_mutex);
    const std::wstring folder = profilePathLocked(checked);
    const std::wstring file = optionPathLocked(checked);
    const std::string filePath = tools::narrowPath(file);
    struct stat st;
    // ENOENT means there is no profile file, which counts as no damage. A refused permission at
    // this point concerns the folder, since lstat needs the right to search it but no right on the
    // file, so the folder's path is reported.
    if (::lstat(filePath.c_str(), &st) != 0)
        return errno == EACCES || errno == EPERM ? Damage{"permission", folder} : Damage();
    if (!S_ISREG(st.st_mode))
        return Damage{"settings", file};
    // Opened only to learn whether reading is permitted: readLocked turns every read failure into
    // the same exception, from which a missing right could no longer be told. O_NOFOLLOW refuses a
    // link put in place since the lstat above.
    const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == EACCES || errno == EPERM ? Damage{"permission", file} : Damage{"settings", file};
    ::close(fd);
    try {
        // Calls the Locked form, since the mutex is already held; the profile read is thrown away,
        // only success or failure counts.
        readLocked(checked);
        return Damage();
    } catch (const ProfileVersionMismatchException&) {
        return Damage(); // a newer build's profile: not damaged
    } catch (const std::exception& e) {
        log << "the profile file does not read: " << e.what();
        return Damage{"settings", file};
    }
}

Profile ProfileDao::readLocked(const std::wstring& checked) const
{
    QX_LOG_FUNCTION(log);
    if (!hasProfileFile(checked))
        throw std::invalid_argument("Profile doesn't exist");
    try {
        std::string bytes;
        FileSystemTools::getFileContent(optionPathLocked(checked), bytes);
        TiXmlDocument document;
        const TiXmlElement& root = profileRoot(document, bytes);
        // The folder's name serves only to construct the profile. load then replaces the record
        // with the one from the file, so the two names differ after the user has renamed the
        // folder. No password manager is attached.
        Profile profile(m_targetFactory, m_filterFactory, checked, m_hostPropertiesFactory, nullptr,
                        m_edition);
        profile.load(root, true);
        return profile;
    } catch (const ProfileVersionMismatchException&) {
        // Passed on unchanged ahead of the general handler, so that damageOf and other callers can
        // tell another format version from a broken file.
        throw;
    } catch (const std::exception& e) {
        log << e.what();
        throw std::runtime_error("Bad profile xml file");
    }
}

void ProfileDao::copyStoredKeys(const Profile& profile, const std::wstring& folderName) const
{
    QX_LOG_FUNCTION(log);
    // The record is shared with the caller's profile, so although the profile is const here, the
    // caller sees the keys set below.
    ProfileInfo& info = *profile.getProfileInfo();
    const std::shared_ptr<PasswordManager> manager = profile.getPasswordManager();
    if (manager && !manager->getEncryptedMasterKey().empty()) {
        // Control, its test value and the key derivation are always set as one group, here and
        // below: a mix from two sources would no longer belong to one password.
        info.setControl(manager->getEncryptedMasterKey());
        info.setControlTest(manager->getEncryptedSentenceKey());
        info.setKeyDerivation(manager->getKeyDerivation());
        return;
    }
    // Without keys of a manager the stored file is the authority: the GUI
    // program sends "encryption" back without the key derivation.
    try {
        std::string bytes;
        FileSystemTools::getFileContent(optionPathLocked(folderName), bytes);
        TiXmlDocument document;
        const TiXmlElement& root = profileRoot(document, bytes);
        // A scratch record, filled from the file only to take its three key values; its name is
        // not used.
        ProfileInfo stored(L"default");
        stored.load(*root.FirstChildElement("profileinfo"));
        if (stored.getControl().empty()) {
            // Nothing to protect: keys brought by the profile itself (an
            // older layout's options being taken over) stay.
            return;
        }
        info.setControl(stored.getControl());
        info.setControlTest(stored.getControlTest());
        info.setKeyDerivation(stored.getKeyDerivation());
    } catch (const std::exception& e) {
        log << "the stored keys cannot be read, the profile's own are kept: " << e.what();
    }
}

std::wstring ProfileDao::storedUidLocked(const std::wstring& folderName) const
{
    try {
        std::string bytes;
        FileSystemTools::getFileContent(optionPathLocked(folderName), bytes);
        TiXmlDocument document;
        const TiXmlElement& root = profileRoot(document, bytes);
        const TiXmlElement* info = root.FirstChildElement("profileinfo");
        const char* uid = info ? info->Attribute("uid") : nullptr;
        // Lowered here, as update lowers the profile's own uid, so that "AB12" and "ab12" count as
        // the same profile.
        return uid ? boost::algorithm::to_lower_copy(tools::widen(uid)) : std::wstring();
    } catch (const std::exception& e) {
        // No readable file: nothing of another profile's can be lost.
        return std::wstring();
    }
}

bool ProfileDao::update(const Profile& profile)
{
    QX_LOG_FUNCTION(log);
    const std::wstring name = checkProfileName(profile.getProfileName());
    boost::mutex::scoped_lock lock(m_mutex);
    // Needed before findLocked, which looks only at the cache and would find nothing in a store
    // that was never listed.
    listLocked();
    std::wstring folderName;
    if (!findLocked(name, folderName))
        throw std::logic_error("Profile doesn't exist");
    // A profile is found by the login name its file holds; a folder renamed
    // by the user leaves that name free for a new profile. Writing a record
    // over another profile's file would lose that profile's enciphered
    // master key, so the file written must be this profile's own.
    const std::wstring storedUid = storedUidLocked(folderName);
    const std::wstring& uid = profile.getProfileInfo()->getUID();
    // The check works only when both sides have a uid; an unreadable file or a record without one
    // lets the save go on.
    if (!storedUid.empty() && !uid.empty() && storedUid != boost::algorithm::to_lower_copy(uid)) {
        log << "the profile file of this name belongs to another profile; not written";
        return false;
    }
    // Must come after the uid check: done earlier, it could put another profile's keys into the
    // caller's record even though nothing is then written.
    copyStoredKeys(profile, folderName);
    try {
        saveLocked(profile, folderName);
        return true;
    } catch (const tools::FileException& e) {
        log << "exception in ProfileDao::save: " << e.what();
        // A full or read-only device goes on to the caller, who can tell the user about it; other
        // failures only become false.
        if (e.getErrorCode() == platform::ErrorCodes::kNoSpace || e.getErrorCode() == platform::ErrorCodes::kReadOnly)
            throw;
        return false;
    } catch (const std::exception& e) {
        log << "exception in ProfileDao::save: " << e.what();
        return false;
    }
}

bool ProfileDao::save(const Profile& profile) const
{
    QX_LOG_FUNCTION(log);
    try {
        // Inside the try, so a bad name also gives false here instead of an exception. The checked
        // name is used directly as the folder name, without the cache lookup, uid check and key
        // copying of update.
        const std::wstring name = checkProfileName(profile.getProfileName());
        boost::mutex::scoped_lock lock(m_mutex);
        saveLocked(profile, name);
        return true;
    } catch (const std::exception& e) {
        log << "exception in ProfileDao::save: " << e.what();
        return false;
    }
}

void ProfileDao::saveLocked(const Profile& profile, const std::wstring& folderName) const
{
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement root("profile");
    // Written here because Profile::save adds only the children. The profile's own version is
    // used, so one loaded without the version check keeps its number.
    tools::TiXmlTools::SetElementAttribute(&root, "version", profile.getVersion());
    profile.save(root);
    // TinyXML inserts a copy of the element, so the root has to be complete before this line;
    // later changes to it would not reach the file.
    document.InsertEndChild(root);
    const std::wstring path = optionPathLocked(folderName);
    // Closed first, so that nobody else reaches the new file while it is
    // written with the old file's modes.
    closeToOthers(profilePathLocked(folderName));
    tools::TiXmlTools::saveFile(document, path);
    // Hidden mark and mode are set after the write, because the save puts a new file in the old
    // one's place and marks on the old file would be lost.
    FileSystemTools::set_hidden_attributes(path);
    closeToOthers(path);
}

bool ProfileDao::remove(const std::wstring& name)
{
    const std::wstring checked = checkProfileName(name);
    boost::mutex::scoped_lock lock(m_mutex);
    std::wstring folderName;
    // The folder to delete is the one the cache names, and the cache is not rebuilt first: after
    // setDirty or setPath the names of the last listing still decide here.
    if (!findLocked(checked, folderName))
        throw std::invalid_argument("Profile doesn't exist");
    // Set before the deletion starts, so that after a removal that fails halfway the next list
    // looks at what is really left.
    m_dirty = true;
    try {
        return FileSystemTools::remove(profilePathLocked(folderName));
    } catch (const tools::FileException& e) {
        throw std::runtime_error(e.what());
    }
}

} // namespace app
} // namespace qx
