#pragma once
// The default answer of every edition operation and the algorithms the
// editions share: the style sheet put together from resources, the product
// identifier asked of the engine, the redirect address of the support site,
// the text colours and the edition-specific text keys.
//
// Constructed without arguments: launcher flag false, branding name empty.
// It asks the engine nothing when constructed; getProductID (and so
// getRedirectWebPage) asks the engine at each call.
//
// Threads: the GUI thread only.

#include "branding/IBranding.h"

namespace qx {
namespace branding {

class AbstractBranding : public IBranding {
  public:
    AbstractBranding();
    ~AbstractBranding() override;

    // The resource's bytes decoded as Latin-1; the empty text when it does
    // not exist or cannot be read.
    static QString loadCssFile(QString const& path);

    int getProductID() const override;
    QString getStyleSheet() const override;
    ProductLine getProductLine() const override;
    QString getProductLineStr() const override;
    QString getApplicationName() const override;
    QString getKeyName() const override;
    QString getDataFolderName() const override;
    QUrl getRedirectWebPage(QString key, QString const& language) const override;
    QString getSysTrayIcon() const override;
    QStringList getAnimatedSysTrayIcon() const override;
    QStringList getAnimatedUploader() const override;
    QString getSysTrayIconNormal() const override;
    QString getSysTrayIconNoProfile() const override;
    QString getSplashScreen() const override;
    QString getPleaseWait() const override;
    bool isQ9() const override;
    void setIsQ9(bool isQ9) override;
    bool isBackupManager() const override;
    bool isBackupDesktop() const override;
    bool isLockvane() const override;
    bool isOnlineBackup() const override;
    bool isOnlineBackupDesktop() const override;
    QString const& getBrandingName() const override;
    bool isBackupButtonSupported() const override;
    void setBrandingName(QString const& name) override;
    Qt::WindowFlags getWindowBorderPolicy() const override;
    Qt::WindowFlags getPopupBorderPolicy() const override;
    bool useBackupManager() override;
    bool isOnlineSupported() override;
    QString getBackupManagerIcon(bool installed) const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
    bool skipBasicOptions() const override;
    bool autoInstallBackupManager() const override;
    bool autoMinimise() const override;
    bool autoMainScreen() const override;
    bool showVideo() const override;
    int getMainWindowDefaultTab() const override;
    QMap<int, QString> supportedLanguage() const override;
    QString getWebSite() const override;
    int getMinimumSizePassword() const override;
    bool isFileVerificationSupported() const override;
    int getFileCheckAttemptNumber() const override;
    bool isSharingSupported() const override;
    bool isFeedbackSupported() const override;
    bool isNotificationSytemSupported() const override;
    bool isBackupMailerSupported() const override;
    bool isCreateOnlineAvailable() const override;
    bool isLocalBackupOptional() const override;
    QString getTextColor(qx::view::TextType kind) const override;
    QString getResourcePath() const override;
    QString getVaultResourcePath() const override;
    bool isAdvertisingTextVisible() const override;
    QString getDesktopDataFolderName() const override;
    bool isQxWindowFooterVisible() const override;
    QString getPoweredByLink() const override;
    int getBackupMode() const override;
    bool isManagerInstallationPreselected() const override;
    QString getCustomerName() const override;
    int getMaxProfiles() const override;
    bool showOptinOrbeli() const override;
    bool showOptinPartner() const override;
    bool oneOnlineAccount() const override;
    QString getOEMSpecificTag(IBranding::OEMText kind) const override;
    bool isOnlineRestoreSupported() const override;
    bool isVaultAnimationSupported() const override;

  private:
    bool isQ9_;
    QString brandingName_;
};

} // namespace branding
} // namespace qx
