#pragma once
// The backup edition made for the firm Ostrik: its event log is switched on
// when the edition is made, copies are verified (three attempts) and the
// progress window minimises and closes by itself whatever the alias.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class OstrikBranding : public BackupBranding {
  public:
    explicit OstrikBranding(QString const& bundlePath);
    ~OstrikBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getBackupManagerIcon(bool installed) const override;
    bool autoMinimise() const override;
    bool autoMainScreen() const override;
    bool isFileVerificationSupported() const override;
    int getFileCheckAttemptNumber() const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
    QString getWebSite() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
