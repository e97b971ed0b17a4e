#pragma once
// The backup edition made for the firm Ferrow: four languages, the manager
// installed without asking, the progress window minimised and closed by
// itself whatever the application alias.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class FerrowBranding : public BackupBranding {
  public:
    explicit FerrowBranding(QString const& bundlePath);
    ~FerrowBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getBackupManagerIcon(bool installed) const override;
    bool autoInstallBackupManager() const override;
    bool autoMinimise() const override;
    bool autoMainScreen() const override;
    QMap<int, QString> supportedLanguage() const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
    QString getWebSite() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
