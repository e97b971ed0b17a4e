#pragma once
// The vault editions' base, and the maker's vault edition itself: the
// user's files kept enciphered on the device behind a password. Constructed
// like the backup editions: the engine is asked for the bundle's application
// alias, which is sent back as the meta tag "APPALIAS" (empty when the engine
// gave none, which removes the tag). setIsQ9 sends nothing.
//
// The data folder is the engine's "APP_DATA_PATH" for the product line,
// asked at each call; "My Vaults" when the engine has no value for it.
//
// Threads: the GUI thread only (the constructor and getDataFolderName call
// the engine).

#include "branding/AbstractBranding.h"

namespace qx {
namespace branding {

class LockvaneBranding : public AbstractBranding {
  public:
    explicit LockvaneBranding(QString const& bundlePath);
    ~LockvaneBranding() override;

    ProductLine getProductLine() const override;
    QString getApplicationName() const override;
    QString getDataFolderName() const override;
    QString getStyleSheet() const override;
    QString getSysTrayIcon() const override;
    QString getSplashScreen() const override;
    QString getPleaseWait() const override;
    QString getVaultResourcePath() const override;
    QString getTextColor(qx::view::TextType kind) const override;
    bool isLockvane() const override;
    bool isBackupManager() const override;
    bool useBackupManager() override;
    bool oneOnlineAccount() const override;
    bool isOnlineRestoreSupported() const override;
    bool isNotificationSytemSupported() const override;

  private:
    QString applicationAlias_;
    QString applicationName_;
};

} // namespace branding
} // namespace qx
