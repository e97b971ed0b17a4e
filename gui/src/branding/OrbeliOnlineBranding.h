#pragma once
// The online service's edition without account creation: no welcome offer,
// no advertising text.
//
// Threads: the GUI thread only.

#include "branding/OnlineBranding.h"

namespace qx {
namespace branding {

class OrbeliOnlineBranding : public OnlineBranding {
  public:
    explicit OrbeliOnlineBranding(QString const& bundlePath);
    ~OrbeliOnlineBranding() override;

    QString getStyleSheet() const override;
    bool isCreateOnlineAvailable() const override;
    bool isAdvertisingTextVisible() const override;
    QString getOEMSpecificTag(IBranding::OEMText kind) const override;
};

} // namespace branding
} // namespace qx
