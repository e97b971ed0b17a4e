#pragma once
// The vault edition made for the firm Brellon, the one the shipped build
// selects; it offers the online storage.
//
// Threads: the GUI thread only.

#include "branding/LockvaneBranding.h"

namespace qx {
namespace branding {

class BrellonLockvaneBranding : public LockvaneBranding {
  public:
    explicit BrellonLockvaneBranding(QString const& bundlePath);
    ~BrellonLockvaneBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getVaultResourcePath() const override;
    bool isOnlineSupported() override;
    QString getWebSite() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
