#pragma once
// One backup profile: its information record (ProfileInfo), its backup
// options and, for a profile protected by a password, its PasswordManager.
// It is the element "profile" of the profile file and of the profile
// documents exchanged with the GUI program: "profileinfo", then "options".
//
// Every part is held by shared pointer: copies share one record, one options
// object and one password manager, and a change made through one copy is
// seen through all. load replaces the record and the options of the profile
// it loads into with new objects, so a copy loaded afterwards no longer
// shares them; the password manager, the factories and the edition stay.
//
// The edition (the product line, e.g. "OSTRIK") is given explicitly and
// handed to every options object the profile makes: it decides defaults of
// the options (file verification).
//
// Versions: 1 is the only format this engine reads; a file of another version
// read with the check throws ProfileVersionMismatchException. save writes no
// "version" attribute: the profile store writes it on the file's root.
//
// Threads: no lock; a profile and its copies are changed by one thread at a
// time (see ProfileInfo, Options, PasswordManager for their own rules).

#include "app/ProfileDifferences.h"
#include "options/ISerializable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qx {
namespace options {
class IFilterFactory;
class IHostPropertiesFactory;
class ITargetFactory;
class Options;
} // namespace options

namespace app {

class PasswordManager;
class ProfileInfo;

class Profile : public options::ISerializable {
  public:
    // Version 1, a new record with the name (std::runtime_error "Profile name
    // is empty" for an empty one) and new options without any rule. With a
    // password manager the record is set up for enciphering: doCrypt, the
    // manager's enciphered master key as control, its enciphered verification
    // text as controlTest, its key derivation, and no recovery text.
    Profile(const std::shared_ptr<options::ITargetFactory>& targetFactory,
            const std::shared_ptr<options::IFilterFactory>& filterFactory, const std::wstring& name,
            const std::shared_ptr<options::IHostPropertiesFactory>& hostPropertiesFactory,
            const std::shared_ptr<PasswordManager>& passwordManager, const std::string& edition);
    ~Profile() override;
    Profile(const Profile&) = default;
    Profile& operator=(const Profile&) = default;

    // load with the version check.
    void load(const TiXmlElement& element) override;
    // Reads the "profile" element: "version" (1 when missing; not a decimal
    // number: std::invalid_argument), then with the check a version other
    // than 1 throws ProfileVersionMismatchException; without it any version
    // is kept and written back unchanged. A "profileinfo" child gives a new
    // record, an "options" child new options; a missing child keeps the
    // profile's own. All or nothing: when anything fails, the profile
    // (version included) stays as it was.
    virtual void load(const TiXmlElement& element, bool checkVersion);
    // Appends "profileinfo" and "options" to the given "profile" element.
    void save(TiXmlElement& element) const override;

    std::wstring getProfileName() const;
    std::shared_ptr<ProfileInfo> getProfileInfo() const { return m_profileInfo; }
    std::shared_ptr<options::Options> getConfig() const { return m_options; }
    std::uint32_t getVersion() const { return m_version; }
    std::shared_ptr<options::IHostPropertiesFactory> getHostPropertiesFactory() const
    {
        return m_hostPropertiesFactory;
    }
    std::shared_ptr<options::ITargetFactory> getTargetFactory() const { return m_targetFactory; }
    std::shared_ptr<options::IFilterFactory> getFilterFactory() const { return m_filterFactory; }
    std::shared_ptr<PasswordManager> getPasswordManager() const { return m_passwordManager; }
    const std::string& getEdition() const { return m_edition; }

    // - infoDiffers: the records differ (ProfileInfo::operator==);
    // - onlineBackupDiffers: one profile has an online account and the other
    //   none, or the accounts differ, or the online file rules differ;
    // - localBackupDiffers: the local file rules differ, or the live-backup
    //   switch or the number of revisions to keep.
    // Rules are compared as printed "syncRule" elements; a profile without
    // such a rule counts as an empty "syncRule" element.
    virtual ProfileDifferences compare(const Profile& other) const;
    // A copy that shares everything with this profile but the record and
    // the password manager, which it takes from the arguments (a password
    // change is prepared on copies and kept only once it was written).
    Profile withKeys(const std::shared_ptr<ProfileInfo>& profileInfo,
                     const std::shared_ptr<PasswordManager>& passwordManager) const;
    virtual bool isVersionSupported(std::uint32_t version) const;

  private:
    std::uint32_t m_version = 1;
    std::shared_ptr<options::ITargetFactory> m_targetFactory;
    std::shared_ptr<options::IFilterFactory> m_filterFactory;
    std::shared_ptr<options::IHostPropertiesFactory> m_hostPropertiesFactory;
    std::shared_ptr<ProfileInfo> m_profileInfo;
    std::shared_ptr<PasswordManager> m_passwordManager;
    std::shared_ptr<options::Options> m_options;
    std::string m_edition;
};

} // namespace app
} // namespace qx
