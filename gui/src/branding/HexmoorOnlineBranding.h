#pragma once
// The online edition made for the firm Hexmoor: no advertising text, no
// online restore.
//
// Threads: the GUI thread only.

#include "branding/OnlineBranding.h"

namespace qx {
namespace branding {

class HexmoorOnlineBranding : public OnlineBranding {
  public:
    explicit HexmoorOnlineBranding(QString const& bundlePath);
    ~HexmoorOnlineBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getWebSite() const override;
    QString getCustomerName() const override;
    bool isAdvertisingTextVisible() const override;
    bool isOnlineRestoreSupported() const override;
};

} // namespace branding
} // namespace qx
