#pragma once
// The vault edition sold as an encryption application.
//
// Threads: the GUI thread only.

#include "branding/LockvaneBranding.h"

namespace qx {
namespace branding {

class EncryptionApplicationBranding : public LockvaneBranding {
  public:
    explicit EncryptionApplicationBranding(QString const& bundlePath);
    ~EncryptionApplicationBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
