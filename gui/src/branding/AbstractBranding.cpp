/*
 * Gives a plain set of branding answers: names, image and style sheet paths, feature switches and
 * limits. Nearly all are constants; the object itself stores only a flag and the branding name,
 * both changed through setters. A few answers are worked out: the style sheet is joined from two
 * resource files, and the redirect address includes the product number that AppActionController
 * looks up. One method goes the other way and writes its choices into a BackupOptionsModel.
 */
#include "branding/AbstractBranding.h"

#include "branding/WebAddresses.h"
#include "core/AppActionController.h"
#include "model/BackupOptionsModel.h"

#include <QFile>
#include <QUrlQuery>

namespace qx {
namespace branding {

AbstractBranding::AbstractBranding() : isQ9_(false) {}

AbstractBranding::~AbstractBranding() = default;

QString AbstractBranding::loadCssFile(QString const& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty text without any message, so a wrong resource
    // path shows only as missing styles.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Latin-1 turns each byte into one character, so style files should stay within ASCII; a UTF-8
    // letter of two bytes would come out as two characters.
    const QString text = QString::fromLatin1(file.readAll());
    file.close();
    return text;
}

int AbstractBranding::getProductID() const
{
    // The engine resolves the key for the product line, platform and
    // application alias in force; a text that is not a number gives 0.
    core::AppActionController::getInstance();
    return static_cast<int>(
        core::AppActionController::translate(QStringLiteral("QX_PRODUCT_ID")).toLong(nullptr, 10));
}

QString AbstractBranding::getStyleSheet() const
{
    // The order matters: when two rules weigh the same, the later one wins, so the Mac sheet can
    // override the common one.
    return loadCssFile(QStringLiteral(":res/StyleSheet/StyleSheet_Common.css")) +
           loadCssFile(QStringLiteral(":res/StyleSheet/StyleSheet_CommonMac.css"));
}

IBranding::ProductLine AbstractBranding::getProductLine() const
{
    return PRODUCT_LINE_SYNC;
}

QString AbstractBranding::getProductLineStr() const
{
    // Asks getProductLine() instead of repeating its constant, so the text follows that answer.
    // Each value other than PRODUCT_LINE_SYNC reads as "BACKUP".
    return getProductLine() == PRODUCT_LINE_SYNC ? QStringLiteral("SYNC") : QStringLiteral("BACKUP");
}

QString AbstractBranding::getApplicationName() const
{
    // Carries the bundle suffix, so it is the name of the application on disk and not a title to
    // show.
    return QStringLiteral("MorvaneBackup.app");
}

QString AbstractBranding::getKeyName() const
{
    return QString();
}

QString AbstractBranding::getDataFolderName() const
{
    return QStringLiteral("My Backup");
}

QUrl AbstractBranding::getRedirectWebPage(QString key, QString const& language) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(web::kRedirectHost));
    url.setPath(QStringLiteral("/logiciel/redirect/"));
    // Values are fully encoded, so a key or language holding "&", "=" or
    // "#" stays one value instead of adding items of its own.
    const auto encoded = [](const QString& value) {
        // For example "a&b=c" becomes "a%26b%3Dc", and a percent sign becomes "%25".
        return QString::fromLatin1(QUrl::toPercentEncoding(value));
    };
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("origine"), encoded(key));
    query.addQueryItem(QStringLiteral("language"), encoded(language));
    // The number goes through unsigned, so a negative one would appear as a large value: -1 as
    // 4294967295. A product number that could not be read is sent as 0.
    query.addQueryItem(QStringLiteral("product"), QString::number(static_cast<unsigned int>(getProductID())));
    url.setQuery(query);
    return url;
}

QString AbstractBranding::getSysTrayIcon() const
{
    return QStringLiteral(":/res/images/Orbeli/orbeli_logo_mac.png");
}

QStringList AbstractBranding::getAnimatedSysTrayIcon() const
{
    // Frames are numbered from 1 to 5 and listed in playing order, each with its full resource
    // path.
    QStringList frames;
    for (int i = 1; i <= 5; ++i)
        frames << QStringLiteral(":/res/images/Backup/systray/backup-64x64-%1.png").arg(i);
    return frames;
}

QStringList AbstractBranding::getAnimatedUploader() const
{
    // Eight frames, also counted from 1, but as bare file names; unlike the tray frames they
    // cannot be opened without a folder in front.
    QStringList frames;
    for (int i = 1; i <= 8; ++i)
        frames << QStringLiteral("upload-%1.png").arg(i);
    return frames;
}

QString AbstractBranding::getSysTrayIconNormal() const
{
    return QStringLiteral(":/res/images/Green_64x64.png");
}

QString AbstractBranding::getSysTrayIconNoProfile() const
{
    return QStringLiteral(":/res/images/Red_64x64.png");
}

QString AbstractBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Orbeli/00_splash_KZB2.png");
}

QString AbstractBranding::getPleaseWait() const
{
    return QStringLiteral(":res/images/Orbeli/powered_by_orbeli/wait_for_KZB.png");
}

bool AbstractBranding::isQ9() const
{
    // False from construction until setIsQ9() changes it.
    return isQ9_;
}

void AbstractBranding::setIsQ9(bool isQ9)
{
    isQ9_ = isQ9;
}

// This and the four checks that follow all answer false, so code that tells products apart by them
// must cope with none being true.
bool AbstractBranding::isBackupManager() const
{
    return false;
}

bool AbstractBranding::isBackupDesktop() const
{
    return false;
}

bool AbstractBranding::isLockvane() const
{
    return false;
}

bool AbstractBranding::isOnlineBackup() const
{
    return false;
}

bool AbstractBranding::isOnlineBackupDesktop() const
{
    return false;
}

QString const& AbstractBranding::getBrandingName() const
{
    // A reference to the member, not a copy: it is valid only as long as this object and shows a
    // later setBrandingName(). The constructor sets no name, so it starts out empty.
    return brandingName_;
}

bool AbstractBranding::isBackupButtonSupported() const
{
    return false;
}

void AbstractBranding::setBrandingName(QString const& name)
{
    brandingName_ = name;
}

Qt::WindowFlags AbstractBranding::getWindowBorderPolicy() const
{
    return Qt::Window;
}

Qt::WindowFlags AbstractBranding::getPopupBorderPolicy() const
{
    // Qt::CustomizeWindowHint switches off the default title bar hints, so the popup gets only
    // what is listed here: a title, without the usual close button.
    return Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
}

bool AbstractBranding::useBackupManager()
{
    return false;
}

bool AbstractBranding::isOnlineSupported()
{
    // The one system version that had no online storage is not one this
    // program runs on.
    return true;
}

QString AbstractBranding::getBackupManagerIcon(bool installed) const
{
    // Follows the caller's flag alone and does not ask useBackupManager(), which answers false
    // here.
    return installed ? QStringLiteral(":res/images/Backup/qxBackupManagerInstalled.png")
                     : QStringLiteral(":res/images/Backup/qxBackupManagerNotInstalled.png");
}

void AbstractBranding::applyBrandingSpecificOptions(
    QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    // A null pointer is accepted and simply means there is nothing to set.
    if (options.isNull())
        return;
    options->selectMusiqueFiles(true);
    options->selectVideoFiles(true);
    options->setLiveBackup(true);
    // Comes last so that the model updates once, with all three choices already in place.
    options->updateOptions();
}

bool AbstractBranding::skipBasicOptions() const
{
    return false;
}

bool AbstractBranding::autoInstallBackupManager() const
{
    return false;
}

bool AbstractBranding::autoMinimise() const
{
    return false;
}

bool AbstractBranding::autoMainScreen() const
{
    return false;
}

bool AbstractBranding::showVideo() const
{
    return false;
}

int AbstractBranding::getMainWindowDefaultTab() const
{
    return 0;
}

QMap<int, QString> AbstractBranding::supportedLanguage() const
{
    // An empty map names no language at all, so a lookup by number finds nothing and callers need
    // their own fallback.
    return QMap<int, QString>();
}

QString AbstractBranding::getWebSite() const
{
    // Empty, although getPoweredByLink() does give an address; check for this before making a link
    // of it.
    return QString();
}

int AbstractBranding::getMinimumSizePassword() const
{
    return 4;
}

bool AbstractBranding::isFileVerificationSupported() const
{
    return false;
}

int AbstractBranding::getFileCheckAttemptNumber() const
{
    // Zero goes with isFileVerificationSupported() being false, and a change to one calls for a
    // look at the other.
    return 0;
}

bool AbstractBranding::isSharingSupported() const
{
    return false;
}

bool AbstractBranding::isFeedbackSupported() const
{
    return false;
}

bool AbstractBranding::isNotificationSytemSupported() const
{
    return false;
}

bool AbstractBranding::isBackupMailerSupported() const
{
    return false;
}

bool AbstractBranding::isCreateOnlineAvailable() const
{
    return true;
}

bool AbstractBranding::isLocalBackupOptional() const
{
    return false;
}

QString AbstractBranding::getTextColor(qx::view::TextType kind) const
{
    switch (kind) {
    case view::TEXT_LINK:
        return QStringLiteral("color: rgb(42, 115, 175);");
    case view::TEXT_ALERT:
        return QStringLiteral("color: rgb(255, 0, 0);");
    case view::TEXT_TITLE_MESSAGE:
        return QStringLiteral("color: rgb(2, 50, 139);");
    // Shares its result with the default branch, so a kind without a colour of its own gets the
    // grey of normal text. Each result is a whole style declaration with its semicolon and can be
    // joined to others.
    case view::TEXT_NORMAL:
    default:
        return QStringLiteral("color: rgb(102, 102, 102);");
    }
}

QString AbstractBranding::getResourcePath() const
{
    // Ends with a slash, as does the vault path below, so a file name can be appended directly.
    return QStringLiteral(":/res/images/Backup/");
}

QString AbstractBranding::getVaultResourcePath() const
{
    return QStringLiteral(":/res/images/OnlineBackup/");
}

bool AbstractBranding::isAdvertisingTextVisible() const
{
    return true;
}

QString AbstractBranding::getDesktopDataFolderName() const
{
    return QStringLiteral("MorvaneDesktop");
}

bool AbstractBranding::isQxWindowFooterVisible() const
{
    return false;
}

QString AbstractBranding::getPoweredByLink() const
{
    return QString::fromLatin1(web::kOnlineServiceSite);
}

int AbstractBranding::getBackupMode() const
{
    return 0;
}

bool AbstractBranding::isManagerInstallationPreselected() const
{
    return true;
}

QString AbstractBranding::getCustomerName() const
{
    return QString();
}

int AbstractBranding::getMaxProfiles() const
{
    // Not a possible count, so callers must test for it before comparing: a plain "count >
    // maximum" would already be true for 0 profiles.
    return -1;
}

bool AbstractBranding::showOptinOrbeli() const
{
    return true;
}

bool AbstractBranding::showOptinPartner() const
{
    return false;
}

bool AbstractBranding::oneOnlineAccount() const
{
    return false;
}

QString AbstractBranding::getOEMSpecificTag(IBranding::OEMText kind) const
{
    switch (kind) {
    case OEM_WELCOME_OFFER:
        return QStringLiteral("QT_WELCOME_2GB");
    case OEM_LEGAL_NOTICE:
        return QStringLiteral("COPYRIGHT_TVK");
    case OEM_ONLINE_OPTIN:
        return QStringLiteral("QT_BCKP_OPTIN_ORBELI");
    default:
        // An unknown kind gives this marker and not an empty text, so a test for emptiness does
        // not detect it.
        return QStringLiteral("OOPS");
    }
}

bool AbstractBranding::isOnlineRestoreSupported() const
{
    // False while isOnlineSupported() and isCreateOnlineAvailable() are true. The switches are
    // independent, so one must not be inferred from another.
    return false;
}

bool AbstractBranding::isVaultAnimationSupported() const
{
    return false;
}

} // namespace branding
} // namespace qx
