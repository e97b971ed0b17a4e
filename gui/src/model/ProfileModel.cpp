/*
 * Holds the data of one backup profile, largely as the text it was given, and converts it only
 * when read, for instance into a byte count, a data path or a platform number. Copy construction
 * and assignment share copyFields, while equality looks at a smaller set of fields.
 */
#include "model/ProfileModel.h"

#include "core/EngineText.h"
#include "core/FileUtils.h"
#include "core/RequestResult.h"

#include <QDir>

#include <qxBackup.h>

namespace qx {
namespace model {

ProfileModel::ProfileModel() = default;

// A QObject cannot be copied, so the base starts fresh: the copy has no parent and none of the
// other's connections.
ProfileModel::ProfileModel(const ProfileModel& other) : QObject()
{
    copyFields(other);
}

ProfileModel& ProfileModel::operator=(const ProfileModel& other)
{
    if (this != &other)
        copyFields(other);
    return *this;
}

ProfileModel::~ProfileModel() = default;

// Fields are copied by hand; a new member must be added here, or copies silently keep their old
// value.
void ProfileModel::copyFields(const ProfileModel& other)
{
    profileName_ = other.profileName_;
    profileNameErr_ = other.profileNameErr_;
    password1_ = other.password1_;
    password2_ = other.password2_;
    passwordOld_ = other.passwordOld_;
    passwordErr_ = other.passwordErr_;
    hint_ = other.hint_;
    hintNew_ = other.hintNew_;
    errorMessage_ = other.errorMessage_;
    hostId_ = other.hostId_;
    versionNumber_ = other.versionNumber_;
    languageBackup_ = other.languageBackup_;
    language_ = other.language_;
    encrypted_ = other.encrypted_;
    platform_ = other.platform_;
    lastBackupDate_ = other.lastBackupDate_;
    numberOfFile_ = other.numberOfFile_;
    size_ = other.size_;
    useOnlineAccount_ = other.useOnlineAccount_;
    logoName_ = other.logoName_;
    isDefault_ = other.isDefault_;
    available_ = other.available_;
    destination_ = other.destination_;
    uid_ = other.uid_;
    damage_ = other.damage_;
    creationDate_ = other.creationDate_;
}

// The comparison is exact, and unknown text leaves the earlier platform in place: "Mac" changes
// nothing.
void ProfileModel::setPlatform(const QString& text)
{
    if (text == QLatin1String("mac"))
        platform_ = PLATFORM_MAC;
    else if (text == QLatin1String("win32"))
        platform_ = PLATFORM_WIN32;
    else if (text == QLatin1String("linux"))
        platform_ = PLATFORM_LINUX;
}

void ProfileModel::setVersionNumber(const QString& version)
{
    versionNumber_ = version;
}

QString ProfileModel::getVersionNumber() const
{
    return versionNumber_;
}

void ProfileModel::setProfileLanguageBackup(const QString& language)
{
    languageBackup_ = language;
}

QString ProfileModel::getProfileLanguageBackup() const
{
    return languageBackup_;
}

void ProfileModel::setLastBackupDate(const QString& date)
{
    lastBackupDate_ = date;
}

void ProfileModel::setNumberOfFile(const QString& count)
{
    numberOfFile_ = count;
}

void ProfileModel::setSize(const QString& bytes)
{
    size_ = bytes;
}

void ProfileModel::addCampaignMarketingExclusion(const QString&) {}

bool ProfileModel::isDefaultProfile() const
{
    return isDefault_;
}

void ProfileModel::setDefaultProfile(bool isDefault)
{
    isDefault_ = isDefault;
}

// Text that is no whole number, such as an empty string or "12.5", gives 0, so a caller cannot
// tell an unknown size from an empty backup.
quint64 ProfileModel::getRawSize() const
{
    bool ok = false;
    const quint64 bytes = size_.toULongLong(&ok);
    return ok ? bytes : 0;
}

QString ProfileModel::getSize() const
{
    return core::FileUtils::getConvertedSizeWithUnit(size_, true);
}

QString ProfileModel::getBackupDataPath() const
{
    // The name must be a single path component, or the result would not be a direct child of the
    // destination. With "/backup" and "work" the path is "/backup/work"; the name ".." gives a
    // null string.
    if (profileName_.isEmpty() || profileName_ == QLatin1String(".") || profileName_ == QLatin1String("..") ||
        profileName_.contains(QLatin1Char('/')) || profileName_.contains(QChar(0)))
        return QString();
    return destination_ + QDir::separator() + profileName_;
}

QString ProfileModel::getDefaultProfileName()
{
    // An error answer names nothing; the error stays pending for the poller.
    const auto part = [](const wchar_t* answer) {
        const QString text = core::fromEngine(answer);
        return core::RequestResult::fromXml(text).isError() ? QString() : text;
    };
    const QString computer = part(qxBackup_GetComputerName());
    // The hyphen is added in either case: "host" and "user" give "host-user", and two error
    // answers leave just "-".
    return computer + QLatin1Char('-') + part(qxBackup_GetLogonUserName());
}

// The numbers are spelled out rather than cast from the enum, so reordering the enum does not
// change them.
int ProfileModel::getOsInfoPlatform() const
{
    switch (platform_) {
    case PLATFORM_MAC:
        return 2;
    case PLATFORM_WIN32:
        return 3;
    case PLATFORM_LINUX:
        return 1;
    default:
        return 0;
    }
}

// Fields such as uid_, hostId_, available_ and the error texts do not count, so equal profiles may
// still differ in them. Sizes and file counts are compared as text: "010" and "10" are unequal.
bool ProfileModel::operator==(const ProfileModel& other) const
{
    return profileName_ == other.profileName_ && password1_ == other.password1_ &&
           password2_ == other.password2_ && hint_ == other.hint_ && hintNew_ == other.hintNew_ &&
           language_ == other.language_ && encrypted_ == other.encrypted_ && platform_ == other.platform_ &&
           size_ == other.size_ && lastBackupDate_ == other.lastBackupDate_ &&
           numberOfFile_ == other.numberOfFile_ && getVersionNumber() == other.getVersionNumber() &&
           getProfileLanguageBackup() == other.getProfileLanguageBackup() &&
           destination_ == other.destination_;
}

} // namespace model
} // namespace qx
