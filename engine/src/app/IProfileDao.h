#pragma once
// The store of the engine's backup profiles: lists, creates, reads, updates
// and removes them by name. ProfileDao keeps them as folders below one root
// folder; the desktop editions keep a catalogue of their own beside it
// (ProfileDaoFactory chooses).
//
// Names are wide texts as the GUI program gives them; paths are wide paths.
// Threads: an implementation may be called from the exported functions'
// caller and from the main worker at once and locks itself.

#include "app/Profile.h"

#include <memory>
#include <string>
#include <vector>

namespace qx {
namespace app {

class PasswordManager;

class IProfileDao {
  public:
    virtual ~IProfileDao() = default;

    // The profile names, in the order the store found them.
    virtual std::vector<std::wstring> list() const = 0;
    // True when the profile was made; false when a profile file already
    // exists under that name.
    virtual bool create(const std::wstring& name,
                        const std::shared_ptr<PasswordManager>& passwordManager) = 0;
    virtual bool remove(const std::wstring& name) = 0;
    virtual Profile read(const std::wstring& name) const = 0;
    // False when the profile could not be written; a device that takes no
    // more writes (full, read-only) is thrown instead, as its
    // qx::tools::FileException (code 28 or 30), so that a caller that can
    // do without the write (a profile being opened) tells it apart.
    virtual bool update(const Profile& profile) = 0;
    virtual std::wstring getProfilePath(const std::wstring& name) const = 0;
    virtual std::wstring getBackupPath(const std::wstring& name) const = 0;
    // The root folder changed (a listener of the data path provider).
    virtual void setPath(const std::wstring& path) = 0;
    virtual bool isAvailable(const std::wstring& name) const = 0;
    // The next use looks at the disk again.
    virtual void setDirty() = 0;

    // Why a profile the store sees cannot be opened: its folder (or file)
    // cannot be read, "permission", or its profile file does not read as
    // one, "settings"; with the path a user may look at. An empty kind for a
    // profile that reads (or a newer version of one) and for a name no
    // profile has.
    struct Damage {
        std::string kind;
        std::wstring path;
    };
    virtual Damage damageOf(const std::wstring& name) const = 0;
    // The folders of the store that cannot be looked into, so that list()
    // cannot tell whether they hold a profile; in the order found.
    virtual std::vector<std::wstring> listUnreadable() const = 0;
};

} // namespace app
} // namespace qx
