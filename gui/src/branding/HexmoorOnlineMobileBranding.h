#pragma once
// The firm Hexmoor's mobile online edition, with its own welcome offer.
//
// Threads: the GUI thread only.

#include "branding/HexmoorOnlineBranding.h"

namespace qx {
namespace branding {

class HexmoorOnlineMobileBranding : public HexmoorOnlineBranding {
  public:
    explicit HexmoorOnlineMobileBranding(QString const& bundlePath);
    ~HexmoorOnlineMobileBranding() override;

    QString getStyleSheet() const override;
    QString getOEMSpecificTag(IBranding::OEMText kind) const override;
};

} // namespace branding
} // namespace qx
