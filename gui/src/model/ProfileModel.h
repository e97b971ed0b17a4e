#pragma once
// A backup profile as the engine lists it and as the set-up, login and
// password windows edit it. Texts are kept as the engine wrote them (the
// size in bytes, the dates, the file count) and converted only for display.
//
// The password entries hold what the user typed in a form, for the request
// that needs it; they are never written into a profile document, a log or a
// trace.
//
// getBackupDataPath() is the destination, the directory separator and the
// profile name; it is empty when the name is not one path component (empty,
// ".", "..", holding "/" or NUL), since names also come from foreign disks.
//
// getDefaultProfileName() asks the engine for the computer's and the user's
// names ("<computer>-<user>"); an answer that is an error document counts as
// the empty text, and the error stays pending for the event poller.
//
// Copies copy every field. Threads: the GUI thread only.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {

class ProfileModel : public QObject {
    Q_OBJECT

  public:
    // The platform of the computer that made the profile; its text in the
    // profile document is "mac", "win32" or "linux". Its type is fixed, so
    // that another value stays defined (it is written "win32").
    enum platform_t : int { PLATFORM_MAC = 0, PLATFORM_WIN32 = 1, PLATFORM_LINUX = 2 };

    ProfileModel();
    ProfileModel(const ProfileModel& other);
    ProfileModel& operator=(const ProfileModel& other);
    ~ProfileModel() override;

    QString getProfileName() const { return profileName_; }
    void setProfileName(const QString& name) { profileName_ = name; }
    QString getProfileNameErr() const { return profileNameErr_; }
    void setProfileNameErr(const QString& text) { profileNameErr_ = text; }
    QString getProfilePassword1() const { return password1_; }
    void setProfilePassword1(const QString& password) { password1_ = password; }
    QString getProfilePassword2() const { return password2_; }
    void setProfilePassword2(const QString& password) { password2_ = password; }
    QString getProfilePasswordOld() const { return passwordOld_; }
    void setProfilePasswordOld(const QString& password) { passwordOld_ = password; }
    QString getProfilePasswordErr() const { return passwordErr_; }
    void setProfilePasswordErr(const QString& text) { passwordErr_ = text; }
    QString getProfileHint() const { return hint_; }
    void setProfileHint(const QString& hint) { hint_ = hint; }
    QString getProfileHintNew() const { return hintNew_; }
    void setProfileHintNew(const QString& hint) { hintNew_ = hint; }
    QString getErrorMessage() const { return errorMessage_; }
    void setErrorMessage(const QString& text) { errorMessage_ = text; }
    QString getHostId() const { return hostId_; }
    void setHostId(const QString& hostId) { hostId_ = hostId; }
    unsigned long getProfileLanguage() const { return language_; }
    void setProfileLanguage(unsigned long language) { language_ = language; }
    bool isEncrypted() const { return encrypted_; }
    void setEncrypted(bool encrypted) { encrypted_ = encrypted; }
    platform_t getPlatform() const { return platform_; }
    void setPlatform(platform_t platform) { platform_ = platform; }
    // "mac", "win32" or "linux" exactly; any other text changes nothing.
    void setPlatform(const QString& text);
    QString getLastBackupDate() const { return lastBackupDate_; }
    QString getNumberOfFile() const { return numberOfFile_; }
    bool getUseOnlineAccount() const { return useOnlineAccount_; }
    void setUseOnlineAccount(bool use) { useOnlineAccount_ = use; }
    QString getLogoName() const { return logoName_; }
    void setLogoName(const QString& name) { logoName_ = name; }
    bool isAvailable() const { return available_; }
    void setAvailable(bool available) { available_ = available; }
    QString getProfileDestination() const { return destination_; }
    void setProfileDestination(const QString& destination) { destination_ = destination; }
    QString getUid() const { return uid_; }
    void setUid(const QString& uid) { uid_ = uid; }
    QDateTime getCreationDate() const { return creationDate_; }
    void setCreationDate(const QDateTime& date) { creationDate_ = date; }
    // Why the engine cannot open the profile, as its extended list marks it:
    // "settings" (its settings file does not read), "permission" (its folder
    // or file cannot be read); empty for a profile that reads.
    QString getDamage() const { return damage_; }
    void setDamage(const QString& damage) { damage_ = damage; }
    bool isDamaged() const { return !damage_.isEmpty(); }

    virtual void setVersionNumber(const QString& version);
    virtual QString getVersionNumber() const;
    virtual void setProfileLanguageBackup(const QString& language);
    virtual QString getProfileLanguageBackup() const;
    virtual void setLastBackupDate(const QString& date);
    virtual void setNumberOfFile(const QString& count);
    virtual void setSize(const QString& bytes);
    // Nothing here; a backup profile keeps it in its options.
    virtual void addCampaignMarketingExclusion(const QString& id);
    virtual bool isDefaultProfile() const;
    virtual void setDefaultProfile(bool isDefault);

    // The size read as a decimal number; 0 when it is none.
    quint64 getRawSize() const;
    // The size with one decimal in its unit and the unit's text ("1.5 KB");
    // empty for an empty size.
    QString getSize() const;
    QString getBackupDataPath() const;
    static QString getDefaultProfileName();
    // The platform in the numbering of tools::getOsType (mac 2, win32 3,
    // linux 1, other 0).
    int getOsInfoPlatform() const;

    // Name, both password entries, hint, new hint, language, encryption,
    // platform, size, last backup date, file count, version, backup
    // language and destination.
    bool operator==(const ProfileModel& other) const;

  private:
    void copyFields(const ProfileModel& other);

    QString profileName_;
    QString profileNameErr_;
    QString password1_;
    QString password2_;
    QString passwordOld_;
    QString passwordErr_;
    QString hint_;
    QString hintNew_;
    QString errorMessage_;
    QString hostId_;
    QString versionNumber_;
    QString languageBackup_;
    unsigned long language_ = 0;
    bool encrypted_ = false;
    platform_t platform_ = PLATFORM_WIN32;
    QString lastBackupDate_;
    QString numberOfFile_;
    QString size_;
    bool useOnlineAccount_ = false;
    QString logoName_;
    bool isDefault_ = false;
    bool available_ = true;
    QString destination_;
    QString uid_;
    QString damage_;
    QDateTime creationDate_;
};

// A list of profiles as the action controllers fill it.
typedef QList<QSharedPointer<ProfileModel> > profile_list_t;

} // namespace model
} // namespace qx
