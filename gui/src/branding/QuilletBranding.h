#pragma once
// The backup edition made for the firm Quillet: no online storage, powered by
// the online storage firm Trevant, at most five profiles.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class QuilletBranding : public BackupBranding {
  public:
    explicit QuilletBranding(QString const& bundlePath);
    ~QuilletBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getPleaseWait() const override;
    bool isOnlineSupported() override;
    QString getPoweredByLink() const override;
    int getMaxProfiles() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
