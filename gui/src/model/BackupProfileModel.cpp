/*
 * Keeps a backup profile's account, encryption and statistics values next to an owned options
 * model, and turns them into the engine's profile document and back. Online data enters through
 * setOnlineInfo, which fills the account fields and swaps the online file rule inside the options
 * model; toString later gathers the same fields, the base class values and the options into one
 * XML text. Version, language and campaign exclusions are passed straight to the options model.
 * The options pointer is dereferenced without a test throughout, so every constructor has to leave
 * it set.
 */
#include "model/BackupProfileModel.h"

#include <QDomDocument>
#include <QTextStream>

namespace qx {
namespace model {

namespace {

// The quoted T is literal text and HH counts 24 hours: 5 March 2024, 14:07:09 becomes
// 20240305T140709.
const char* const kDateFormat = "yyyyMMdd'T'HHmmss";

// The lower-case spelling matters: setOnlineInfo compares with exactly "true" when it reads such
// flags back.
QString trueOrFalse(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A count the program does not know (a summary that gave only a date, an
// account without a provider) is left out: the engine takes a missing number
// as its default and refuses the whole document over an empty one, which
// would lose every other change saved with it.
void setKnownNumber(QDomElement& element, const QString& name, const QString& value)
{
    // Only empty text counts as unknown; "0" is a known number and is written.
    if (!value.isEmpty())
        element.setAttribute(name, value);
}

QString platformText(ProfileModel::platform_t platform)
{
    switch (platform) {
    case ProfileModel::PLATFORM_MAC:
        return QStringLiteral("mac");
    case ProfileModel::PLATFORM_LINUX:
        return QStringLiteral("linux");
    // Every platform value other than Mac and Linux is written as win32.
    default:
        return QStringLiteral("win32");
    }
}

} // namespace

BackupProfileModel::BackupProfileModel() : options_(new BackupOptionsModel) {}

// The options pointer is still empty after the base copy; copyFields gives it its first model.
BackupProfileModel::BackupProfileModel(const BackupProfileModel& other) : ProfileModel(other)
{
    copyFields(other);
}

BackupProfileModel& BackupProfileModel::operator=(const BackupProfileModel& other)
{
    // Without this test, assigning a profile to itself would replace its options model with a
    // copy, and pointers handed out earlier by getOptionModel would no longer refer to the
    // profile's options.
    if (this != &other) {
        ProfileModel::operator=(other);
        copyFields(other);
    }
    return *this;
}

BackupProfileModel::~BackupProfileModel() = default;

// Covers this class's own fields only, for both copying and assignment. A new field has to be
// added here too, or copies silently lose it.
void BackupProfileModel::copyFields(const BackupProfileModel& other)
{
    // The copy is complete before the old model is released. Holders of the old pointer keep that
    // old model alive, but no longer see this profile's options after an assignment.
    options_.reset(new BackupOptionsModel(*other.options_));
    lastBackupDate_ = other.lastBackupDate_;
    size_ = other.size_;
    onlineLogin_ = other.onlineLogin_;
    onlinePassword_ = other.onlinePassword_;
    control_ = other.control_;
    controlTest_ = other.controlTest_;
    providerId_ = other.providerId_;
    usedOnlineSpace_ = other.usedOnlineSpace_;
    totalOnlineSpace_ = other.totalOnlineSpace_;
    onlineDropFolder_ = other.onlineDropFolder_;
    autoOnlineBackup_ = other.autoOnlineBackup_;
    backupVaultOnline_ = other.backupVaultOnline_;
}

void BackupProfileModel::setTotalOnlineSpace(const QString& bytes)
{
    totalOnlineSpace_ = bytes;
    // Sent after the value is stored, so a directly connected slot reads the new total. Copying
    // and setOnlineInfo write the field directly and do not send it.
    emit signal_updateOnlineSpace();
}

bool BackupProfileModel::isOnlineLogged() const
{
    return !onlineLogin_.isEmpty() && !onlinePassword_.isEmpty();
}

bool BackupProfileModel::isAutoOnlineBackup() const
{
    // Unlike isOnlineLogged, this asks for no password. Clearing the login hides the stored flag
    // without resetting it, so it counts again once a login is set.
    return !onlineLogin_.isEmpty() && autoOnlineBackup_;
}

void BackupProfileModel::setVersionNumber(const QString& version)
{
    options_->setVersion(version);
}

QString BackupProfileModel::getVersionNumber() const
{
    return options_->getVersion();
}

void BackupProfileModel::setProfileLanguageBackup(const QString& language)
{
    options_->setLanguageBackup(language);
}

QString BackupProfileModel::getProfileLanguageBackup() const
{
    return options_->getLanguageBackup();
}

void BackupProfileModel::setLastBackupDate(const QString& date)
{
    // The date is held here as well as in the base class, because toString writes this copy; both
    // must change together.
    lastBackupDate_ = date;
    ProfileModel::setLastBackupDate(date);
}

void BackupProfileModel::setNumberOfFile(const QString& count)
{
    // No copy is kept here: toString reads the count back from the base class.
    ProfileModel::setNumberOfFile(count);
}

void BackupProfileModel::setSize(const QString& bytes)
{
    size_ = bytes;
    ProfileModel::setSize(bytes);
}

void BackupProfileModel::addCampaignMarketingExclusion(const QString& id)
{
    options_->addCampaignMarketingExclusion(id);
}

void BackupProfileModel::setOnlineInfo(const QDomElement& element)
{
    if (element.isNull())
        return;
    QDomElement online = element.firstChildElement(QStringLiteral("online"));
    if (online.isNull()) {
        // A missing level yields a null element, and looking for a child of that yields null
        // again, so the chain needs no test between steps.
        online = element.firstChildElement(QStringLiteral("profile"))
                     .firstChildElement(QStringLiteral("profileinfo"))
                     .firstChildElement(QStringLiteral("online"));
        setUseOnlineAccount(true);
    }
    // With no account element the fields keep their old values. With one, all of them are
    // overwritten: a missing usedOnlineSpace becomes "0" and is written again by toString, while a
    // missing providerID becomes empty and is left out.
    if (!online.isNull()) {
        onlineLogin_ = online.attribute(QStringLiteral("login"));
        onlinePassword_ = online.attribute(QStringLiteral("password"));
        autoOnlineBackup_ = online.attribute(QStringLiteral("onlineBackupAuto"), QStringLiteral("false")) ==
                            QLatin1String("true");
        providerId_ = online.attribute(QStringLiteral("providerID"));
        usedOnlineSpace_ = online.attribute(QStringLiteral("usedOnlineSpace"), QStringLiteral("0"));
        totalOnlineSpace_ = online.attribute(QStringLiteral("totalOnlineSpace"), QStringLiteral("0"));
        backupVaultOnline_ =
            online.attribute(QStringLiteral("vault"), QStringLiteral("false")) == QLatin1String("true");
        onlineDropFolder_ = online.attribute(QStringLiteral("dropFolder"));
    }
    // Searches at every depth below the element, unlike the direct-child lookups above.
    const QDomNodeList rules = element.elementsByTagName(QStringLiteral("syncRule"));
    for (int i = 0; i < rules.count(); ++i) {
        const QDomElement rule = rules.at(i).toElement();
        if (string2Type(rule.attribute(QStringLiteral("type"))) != FILE ||
            string2Location(rule.attribute(QStringLiteral("location"))) != ONLINE)
            continue;
        // The old rule has to go first, since addSyncRule ignores a rule whose type and location
        // are already listed. Removal also changes the current rule, and the replacement does not
        // become current by being added.
        if (options_->existSyncRule(FILE, ONLINE))
            options_->removeSyncRule(options_->getSyncRule(FILE, ONLINE));
        QDomDocument document;
        // The deep import copies the rule with its children as the root of a fresh document,
        // leaving the answer and the list being walked untouched.
        document.appendChild(document.importNode(rule, true));
        // The constructor takes location before type, the reverse of existSyncRule and
        // getSyncRule.
        const QSharedPointer<SyncRule> replacement(new SyncRule(ONLINE, FILE));
        replacement->setData(document);
        options_->addSyncRule(replacement);
    }
}

QString BackupProfileModel::toString() const
{
    QDomDocument document;
    QDomElement profile = document.createElement(QStringLiteral("profile"));
    document.appendChild(profile);

    QDomElement info = document.createElement(QStringLiteral("profileinfo"));
    info.setAttribute(QStringLiteral("uid"), getUid());
    info.setAttribute(QStringLiteral("creationDate"), getCreationDate().toString(QLatin1String(kDateFormat)));
    profile.appendChild(info);

    QDomElement login = document.createElement(QStringLiteral("login"));
    login.setAttribute(QStringLiteral("name"), getProfileName());
    login.setAttribute(QStringLiteral("hostPlatform"), platformText(getPlatform()));
    login.setAttribute(QStringLiteral("hostId"), getHostId());
    login.setAttribute(QStringLiteral("isDefault"), trueOrFalse(isDefaultProfile()));
    info.appendChild(login);

    QDomElement stats = document.createElement(QStringLiteral("stats"));
    setKnownNumber(stats, QStringLiteral("fileCount"), getNumberOfFile());
    setKnownNumber(stats, QStringLiteral("dataSize"), size_);
    // Unlike the numbers above, the date is written even when empty.
    stats.setAttribute(QStringLiteral("lastBackupDate"), lastBackupDate_);
    stats.setAttribute(QStringLiteral("lastMailerBackupDate"), QString());
    stats.setAttribute(QStringLiteral("mailerType"), QString());
    info.appendChild(stats);

    QDomElement encryption = document.createElement(QStringLiteral("encryption"));
    encryption.setAttribute(QStringLiteral("doCrypt"), trueOrFalse(isEncrypted()));
    encryption.setAttribute(QStringLiteral("control"), control_);
    encryption.setAttribute(QStringLiteral("controlTest"), controlTest_);
    encryption.setAttribute(QStringLiteral("recovery"), getProfileHint());
    info.appendChild(encryption);

    // Without a login the whole element is dropped, including any provider, space, vault or drop
    // folder value still held.
    if (!onlineLogin_.isEmpty()) {
        QDomElement online = document.createElement(QStringLiteral("online"));
        online.setAttribute(QStringLiteral("login"), onlineLogin_);
        online.setAttribute(QStringLiteral("password"), onlinePassword_);
        online.setAttribute(QStringLiteral("onlineBackupAuto"), trueOrFalse(autoOnlineBackup_));
        setKnownNumber(online, QStringLiteral("providerID"), providerId_);
        setKnownNumber(online, QStringLiteral("usedOnlineSpace"), usedOnlineSpace_);
        setKnownNumber(online, QStringLiteral("totalOnlineSpace"), totalOnlineSpace_);
        online.setAttribute(QStringLiteral("vault"), trueOrFalse(backupVaultOnline_));
        online.setAttribute(QStringLiteral("dropFolder"), onlineDropFolder_);
        info.appendChild(online);
    }

    // The element is created by this document but comes back unattached, so it must be appended
    // here. Although toString is const, toXML first updates the gui and engine elements held by
    // the options model.
    profile.appendChild(options_->toXML(document));

    QString text;
    QTextStream stream(&text);
    // The document holds no declaration; saving it, rather than the
    // element, starts the root at the first column.
    document.save(stream, 2);
    stream.flush();
    return text;
}

} // namespace model
} // namespace qx
