#pragma once
// The profile store of the desktop editions. Every profile is a row of the
// catalogue "SessionProfile.db" (in the store folder) naming the backup
// destination that holds the profile's folder and the constant identifier of
// that destination's volume; an inner folder store (app::ProfileDao) is
// pointed at the destination of the profile concerned before it does the
// work on disk. New profiles are made in the store folder.
//
// Promises beyond IProfileDao:
// - A name without a row: std::invalid_argument "UID not found" (read,
//   remove, update, getProfileDestination, moveProfileToDestination,
//   isAvailable, setDefaultProfile). read of a profile whose destination is
//   absent: std::invalid_argument "Profile doesn't exist".
// - The first profile entered into an empty catalogue is the default;
//   removing the default passes the mark to the first remaining row;
//   setDefaultProfile clears the old mark and sets the new one in one
//   transaction. getDefaultProfile without one: std::logic_error "No default
//   profile set".
// - isAvailable looks for a profile whose folder is missing on the volumes
//   carrying the row's disk serial (the destination's part inside its old
//   volume joined to each such volume's mount path), and rewrites the row's
//   destination only when the profile found there has the row's uid.
// - moveProfileToDestination refuses a destination inside the profile's
//   folder or one that already holds the profile's name; it copies the whole
//   folder (links stay links) to a temporary name in the destination, renames
//   it into place, updates the row and only then removes the old folder. A
//   failure removes the partial copy and leaves the old folder and the row.
//   Failures are std::runtime_error with the file error's text.
// - refreshDb enters or relocates the profiles a drive scan found; the
//   profile folders it could not take in are thrown together as an ErrorMap
//   ("read error", "sql_constraint_error", "update error", ...).
//
// Threads: every operation, with its catalogue statements, runs under one
// recursive mutex of the store; the GUI thread and the main worker both call
// it.

#include "app/IProfileDao.h"

#include <boost/thread/recursive_mutex.hpp>

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {
namespace options {
class IFilterFactory;
class IHostPropertiesFactory;
class ITargetFactory;
} // namespace options
namespace app {
class ProfileDao;
}

namespace desktop {
namespace profile {

class DesktopProfileCatalog;

class DesktopProfileProxyDao : public app::IProfileDao {
  public:
    // Profile folder path -> why it was not taken in.
    typedef std::map<std::wstring, std::runtime_error> ErrorMap;

    DesktopProfileProxyDao(const std::wstring& folder, const std::shared_ptr<options::ITargetFactory>& targetFactory,
                           const std::shared_ptr<options::IFilterFactory>& filterFactory,
                           const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory);
    ~DesktopProfileProxyDao() override;

    std::vector<std::wstring> list() const override;
    bool create(const std::wstring& name, const std::shared_ptr<app::PasswordManager>& passwordManager) override;
    bool remove(const std::wstring& name) override;
    app::Profile read(const std::wstring& name) const override;
    bool update(const app::Profile& profile) override;
    std::wstring getProfilePath(const std::wstring& name) const override;
    std::wstring getBackupPath(const std::wstring& name) const override;
    // The store keeps its own folder and per-profile destinations.
    void setPath(const std::wstring& path) override;
    bool isAvailable(const std::wstring& name) const override;
    void setDirty() override;
    // The catalogue lists every profile it keeps, read or not: none is
    // told damaged here.
    Damage damageOf(const std::wstring&) const override { return Damage(); }
    std::vector<std::wstring> listUnreadable() const override { return std::vector<std::wstring>(); }
    // Points the inner store at the folder (another folder: its root moves
    // there, created when missing, and its list is read again).
    virtual void setDaoPath(const std::wstring& folder) const;

    std::wstring getDefaultProfile() const;
    void setDefaultProfile(const std::wstring& name);
    std::wstring getProfileDestination(const std::wstring& name) const;
    void moveProfileToDestination(const std::wstring& name, const std::wstring& destination);
    bool refreshDb(const std::list<std::wstring>& profileFolders);

    std::wstring getStoreFolder() const { return storeFolder_; }

  private:
    std::wstring profilePathIn(const std::wstring& destination, const std::wstring& name) const;

    mutable boost::recursive_mutex mutex_; // every operation
    std::shared_ptr<app::ProfileDao> inner_;
    std::shared_ptr<DesktopProfileCatalog> catalog_;
    std::wstring storeFolder_;
};

} // namespace profile
} // namespace desktop
} // namespace qx
