#pragma once
// The backup edition made for the firm Nimra: the local backup may be left
// without a selection.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class NimraBranding : public BackupBranding {
  public:
    explicit NimraBranding(QString const& bundlePath);
    ~NimraBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    bool isLocalBackupOptional() const override;
    QString getDesktopDataFolderName() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
