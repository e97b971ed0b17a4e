#pragma once
// The edition interface: every answer that differs between editions (names,
// data folders, images, style sheet, text colours, text keys, web pages,
// option presets, feature switches). One edition object per process, chosen
// from the product line by BrandingSingleton; the rest of the program asks
// it and never compares product lines itself.
//
// Paths are paths of the compiled-in resources; a resource path names the
// same resource whether or not a slash follows its colon. Answers are built
// at each call: lists, maps and style sheets are new each time.
//
// The operations are declared in the order of the edition's virtual table;
// all are const except setIsQ9, setBrandingName, useBackupManager and
// isOnlineSupported.
//
// Threads: the GUI thread only; nothing is locked. Some answers ask the
// engine (product identifier, vault data folder).

#include "view/TextType.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <Qt>

namespace qx {
namespace model {
class BackupOptionsModel;
}

namespace branding {

class IBranding {
  public:
    // Keys the factories of action controllers and profile managers.
    enum ProductLine : int { PRODUCT_LINE_BACKUP = 1, PRODUCT_LINE_SYNC = 2 };

    // The kinds of edition-specific text keys.
    enum OEMText : int { OEM_WELCOME_OFFER = 0, OEM_LEGAL_NOTICE = 2, OEM_ONLINE_OPTIN = 3 };

    virtual ~IBranding() = default;

    virtual int getProductID() const = 0;
    virtual QString getStyleSheet() const = 0;
    virtual ProductLine getProductLine() const = 0;
    virtual QString getProductLineStr() const = 0;
    virtual QString getApplicationName() const = 0;
    virtual QString getKeyName() const = 0;
    virtual QString getDataFolderName() const = 0;
    virtual QUrl getRedirectWebPage(QString key, QString const& language) const = 0;
    virtual QString getSysTrayIcon() const = 0;
    virtual QStringList getAnimatedSysTrayIcon() const = 0;
    virtual QStringList getAnimatedUploader() const = 0;
    virtual QString getSysTrayIconNormal() const = 0;
    virtual QString getSysTrayIconNoProfile() const = 0;
    virtual QString getSplashScreen() const = 0;
    virtual QString getPleaseWait() const = 0;
    virtual bool isQ9() const = 0;
    virtual void setIsQ9(bool isQ9) = 0;
    virtual bool isBackupManager() const = 0;
    virtual bool isBackupDesktop() const = 0;
    virtual bool isLockvane() const = 0;
    virtual bool isOnlineBackup() const = 0;
    virtual bool isOnlineBackupDesktop() const = 0;
    virtual QString const& getBrandingName() const = 0;
    virtual bool isBackupButtonSupported() const = 0;
    virtual void setBrandingName(QString const& name) = 0;
    virtual Qt::WindowFlags getWindowBorderPolicy() const = 0;
    virtual Qt::WindowFlags getPopupBorderPolicy() const = 0;
    virtual bool useBackupManager() = 0;
    virtual bool isOnlineSupported() = 0;
    virtual QString getBackupManagerIcon(bool installed) const = 0;
    virtual void
    applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const = 0;
    virtual bool skipBasicOptions() const = 0;
    virtual bool autoInstallBackupManager() const = 0;
    virtual bool autoMinimise() const = 0;
    virtual bool autoMainScreen() const = 0;
    virtual bool showVideo() const = 0;
    virtual int getMainWindowDefaultTab() const = 0;
    // Key: an ELanguageDef value; value: its code. Empty: every language.
    virtual QMap<int, QString> supportedLanguage() const = 0;
    virtual QString getWebSite() const = 0;
    virtual int getMinimumSizePassword() const = 0;
    virtual bool isFileVerificationSupported() const = 0;
    virtual int getFileCheckAttemptNumber() const = 0;
    virtual bool isSharingSupported() const = 0;
    virtual bool isFeedbackSupported() const = 0;
    virtual bool isNotificationSytemSupported() const = 0;
    virtual bool isBackupMailerSupported() const = 0;
    virtual bool isCreateOnlineAvailable() const = 0;
    virtual bool isLocalBackupOptional() const = 0;
    virtual QString getTextColor(qx::view::TextType kind) const = 0;
    virtual QString getResourcePath() const = 0;
    virtual QString getVaultResourcePath() const = 0;
    virtual bool isAdvertisingTextVisible() const = 0;
    virtual QString getDesktopDataFolderName() const = 0;
    virtual bool isQxWindowFooterVisible() const = 0;
    virtual QString getPoweredByLink() const = 0;
    virtual int getBackupMode() const = 0;
    virtual bool isManagerInstallationPreselected() const = 0;
    virtual QString getCustomerName() const = 0;
    // 0 or less: no limit.
    virtual int getMaxProfiles() const = 0;
    virtual bool showOptinOrbeli() const = 0;
    virtual bool showOptinPartner() const = 0;
    virtual bool oneOnlineAccount() const = 0;
    virtual QString getOEMSpecificTag(IBranding::OEMText kind) const = 0;
    virtual bool isOnlineRestoreSupported() const = 0;
    virtual bool isVaultAnimationSupported() const = 0;
};

} // namespace branding
} // namespace qx
