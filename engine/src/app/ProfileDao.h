#pragma once
// The profile store of the engine: one folder per profile below a root
// folder (the application path), each holding the profile file (value of
// "APP_OPTIONS_PATH", "qxOptions.xml"), the backup folder ("APP_BACKUP_PATH",
// "FILES") and the hidden revisions folder ("APP_REVISIONS_PATH", ".FILES").
// A folder counts as a profile only when it holds a profile file that is a
// plain file (a link is not followed).
//
// Names: every operation that takes a name trims white space at both ends
// and refuses, with std::invalid_argument "Bad profile name" and before the
// disk is touched, a name that is then empty, "." or "..", that holds "/",
// NUL or a control character, that is not valid text, or that is longer than
// 255 bytes in UTF-8; create also refuses the nine characters : ? * / \ < > "
// and |. No path built from a name leaves the root.
//
// The cache of names: list rebuilds it when dirty (new store, remove,
// setPath, setDirty) and otherwise answers it without looking at the disk;
// create appends to it; update rebuilds it when dirty; remove looks only at
// the cache as it stands (a store whose list was never built knows no
// profile to remove). Names are compared with tools::isEqual (canonically
// equivalent forms are equal); the folder used is the one found on disk, so
// a profile named in decomposed form updates the folder named in composed
// form rather than making a second one.
//
// Writing: the profile file is replaced atomically (a temporary file in the
// profile folder, flushed to the device, renamed over the old one): a failed
// save leaves the old file, the only copy of the enciphered master key,
// whole. The profile file holds the enciphered master key, the password
// check and the online account: before each save the profile folder is
// closed to other users (0700) and the file made 0600 after it, so a
// profile made or written now is private, and an older one becomes so at
// its next save (modes a file system cannot keep are left as they are).
// In the vault edition (IS_VAULT "true") the root and the folders create
// makes (profile folder, backup and revisions folders) are closed to other
// users (0700) as well, the root also when it was there before.
// update refuses (false) to write over a file that holds another
// profile's uid (a folder renamed by the user frees its login name for a
// new profile). update copies the keys into the record before saving: from the
// password manager when the profile has one, otherwise "control",
// "controlTest" and the key derivation of the stored file, which the GUI
// program does not send back.
//
// create on a full device (a FileException with code 28 while making the
// folders) or with a save that fails removes only what that call made: a
// profile folder that existed before keeps all its content.
//
// Threads: every operation may be called from any thread; one mutex of the
// store guards the root and the cache and is held for the whole operation,
// disk work included. Nothing called under it calls back into the store.

#include "app/IProfileDao.h"

#include <boost/thread/mutex.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace options {
class IFilterFactory;
class IHostPropertiesFactory;
class ITargetFactory;
class Options;
class SyncRule;
} // namespace options

namespace app {

class ProfileDao : public IProfileDao {
  public:
    // The 60 extensions of a new profile's rule: documents, pictures,
    // spreadsheets, presentations.
    static const wchar_t* const kDefaultExtensions;

    // The root is made complete and normalised and created with its parents
    // when missing (a FileException when it cannot be). The edition is handed
    // to every profile the store makes (see Profile); by default the current
    // product line.
    ProfileDao(const std::wstring& rootPath, const std::shared_ptr<options::ITargetFactory>& targetFactory,
               const std::shared_ptr<options::IFilterFactory>& filterFactory,
               const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory,
               const std::string& edition = defaultEdition());
    ~ProfileDao() override;
    ProfileDao(const ProfileDao&) = delete;
    ProfileDao& operator=(const ProfileDao&) = delete;

    std::vector<std::wstring> list() const override;
    // Refuses a bad name (above). False when something already stands at
    // the profile file's place, or a listed profile has the same name in
    // another normal form. When the backup folder is missing, makes it
    // and the revisions folder; a FileException with code 28 there removes
    // what this call made and goes on to the caller, any other is ignored.
    // Then the profile (with the manager's keys, see Profile) with its
    // default rule is saved: when that fails, what this call made is removed
    // and std::runtime_error "Failed to save profile" is thrown.
    bool create(const std::wstring& name, const std::shared_ptr<PasswordManager>& passwordManager) override;
    // Removes the folder with everything in it; false when it was already
    // gone. Not in the cache: std::invalid_argument "Profile doesn't exist";
    // a file error becomes std::runtime_error with its message.
    bool remove(const std::wstring& name) override;
    // No profile file: std::invalid_argument "Profile doesn't exist". Another
    // version: ProfileVersionMismatchException. A file that cannot be read,
    // does not parse, nests too deeply, has no "profile" root or no
    // "profileinfo", or holds a malformed value: std::runtime_error "Bad
    // profile xml file" (the cause goes to the trace). The profile's name is
    // the one its file gives.
    Profile read(const std::wstring& name) const override;
    // Not in the list: std::logic_error "Profile doesn't exist". Otherwise
    // copies the keys (above) and answers save's result.
    bool update(const Profile& profile) override;
    std::wstring getProfilePath(const std::wstring& name) const override;
    std::wstring getBackupPath(const std::wstring& name) const override;
    // A root that is the same existing folder changes nothing; otherwise the
    // new root is created when missing and the cache is marked dirty.
    void setPath(const std::wstring& path) override;
    bool isAvailable(const std::wstring& name) const override; // always true
    void setDirty() override;
    // "permission": the profile folder cannot be searched, or the profile
    // file cannot be opened for reading (its path is the one given); a
    // folder whose profile file cannot be looked at is listed by
    // listUnreadable (as the cache was last built), not by list.
    // "settings": the profile file is there but read refuses it as "Bad
    // profile xml file" (not a version mismatch).
    Damage damageOf(const std::wstring& name) const override;
    std::vector<std::wstring> listUnreadable() const override;

    // Writes the profile file of the profile's folder; false on any failure
    // ("exception in ProfileDao::save" in the trace).
    virtual bool save(const Profile& profile) const;
    virtual std::wstring getXmlOptionPath(const std::wstring& name) const;
    // The options' local file rule (made when missing) with exactly one
    // filter: the include-extension filter of kDefaultExtensions.
    virtual std::shared_ptr<options::SyncRule> createDefaultSyncRule(options::Options& options);

    std::wstring getRootPath() const;

    // The name trimmed, or std::invalid_argument "Bad profile name" (the
    // rules above; `creating` adds the nine characters).
    static std::wstring checkProfileName(const std::wstring& name, bool creating = false);
    static std::string defaultEdition();

  private:
    std::wstring profilePathLocked(const std::wstring& checkedName) const;
    std::wstring optionPathLocked(const std::wstring& checkedName) const;
    bool hasProfileFile(const std::wstring& checkedName) const;
    Profile readLocked(const std::wstring& checkedName) const;
    void listLocked() const;
    // The cached name equivalent to the given one; false when none is.
    bool findLocked(const std::wstring& checkedName, std::wstring& found) const;
    // Throws what writing threw.
    void saveLocked(const Profile& profile, const std::wstring& folderName) const;
    void copyStoredKeys(const Profile& profile, const std::wstring& folderName) const;
    // The uid of the stored profile file of that folder, empty when the file
    // cannot be read or holds none.
    std::wstring storedUidLocked(const std::wstring& folderName) const;

    mutable boost::mutex m_mutex; // guards everything below
    std::wstring m_rootPath;
    std::shared_ptr<options::ITargetFactory> m_targetFactory;
    std::shared_ptr<options::IFilterFactory> m_filterFactory;
    std::shared_ptr<options::IHostPropertiesFactory> m_hostPropertiesFactory;
    std::string m_edition;
    mutable std::vector<std::wstring> m_profileNames;
    mutable std::vector<std::wstring> m_unreadableNames; // rebuilt with m_profileNames
    mutable bool m_dirty = true;
};

} // namespace app
} // namespace qx
