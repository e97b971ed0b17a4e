#pragma once
// The online edition made for the firm Nimra, with its own welcome offer.
//
// Threads: the GUI thread only.

#include "branding/OnlineBranding.h"

namespace qx {
namespace branding {

class NimraOnlineBranding : public OnlineBranding {
  public:
    explicit NimraOnlineBranding(QString const& bundlePath);
    ~NimraOnlineBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getCustomerName() const override;
    QString getOEMSpecificTag(IBranding::OEMText kind) const override;
};

} // namespace branding
} // namespace qx
