#pragma once
// The backup edition made for the firm Quom: images and colours of its own,
// five languages, a tray icon that does not animate.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class QuomBranding : public BackupBranding {
  public:
    explicit QuomBranding(QString const& bundlePath);
    ~QuomBranding() override;

    QString getStyleSheet() const override;
    QString getSysTrayIcon() const override;
    QStringList getAnimatedSysTrayIcon() const override;
    QString getSplashScreen() const override;
    QString getPleaseWait() const override;
    QString getResourcePath() const override;
    QString getTextColor(qx::view::TextType kind) const override;
    QMap<int, QString> supportedLanguage() const override;
    bool isQxWindowFooterVisible() const override;
    int getBackupMode() const override;
    bool isManagerInstallationPreselected() const override;
    QString getWebSite() const override;
};

} // namespace branding
} // namespace qx
