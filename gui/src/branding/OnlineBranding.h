#pragma once
// The online editions' base, and the online service's own edition: editions
// built around the online storage service. When constructed it sends the
// meta tag "APPALIAS" = "BACKUP" without asking the engine anything: these
// editions always run as the backup application.
//
// Threads: the GUI thread only (the constructor calls the engine).

#include "branding/AbstractBranding.h"

namespace qx {
namespace branding {

class OnlineBranding : public AbstractBranding {
  public:
    explicit OnlineBranding(QString const& bundlePath);
    ~OnlineBranding() override;

    ProductLine getProductLine() const override;
    QString getApplicationName() const override;
    QString getStyleSheet() const override;
    QString getSysTrayIcon() const override;
    QString getSplashScreen() const override;
    QString getDesktopDataFolderName() const override;
    QString getCustomerName() const override;
    QString getOEMSpecificTag(IBranding::OEMText kind) const override;
    bool isOnlineBackup() const override;
    bool isOnlineBackupDesktop() const override;
    bool oneOnlineAccount() const override;
    bool isOnlineRestoreSupported() const override;
    bool isVaultAnimationSupported() const override;
    bool isQxWindowFooterVisible() const override;

  private:
    QString applicationName_;
};

} // namespace branding
} // namespace qx
