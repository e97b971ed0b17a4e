#pragma once
// The backup edition made for the firm Brellon: its device's backup button
// starts a backup.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class BrellonBranding : public BackupBranding {
  public:
    explicit BrellonBranding(QString const& bundlePath);
    ~BrellonBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    bool isBackupButtonSupported() const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
    QString getWebSite() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
