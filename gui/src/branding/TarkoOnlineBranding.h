#pragma once
// The online edition made for the firm Tarko: no online restore.
//
// Threads: the GUI thread only.

#include "branding/OnlineBranding.h"

namespace qx {
namespace branding {

class TarkoOnlineBranding : public OnlineBranding {
  public:
    explicit TarkoOnlineBranding(QString const& bundlePath);
    ~TarkoOnlineBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getWebSite() const override;
    QString getCustomerName() const override;
    bool isOnlineRestoreSupported() const override;
};

} // namespace branding
} // namespace qx
