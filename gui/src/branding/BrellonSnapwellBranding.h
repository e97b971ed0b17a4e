#pragma once
// The firm Brellon's Snapwell edition, preset for photos and videos.
//
// Threads: the GUI thread only.

#include "branding/BrellonBranding.h"

namespace qx {
namespace branding {

class BrellonSnapwellBranding : public BrellonBranding {
  public:
    explicit BrellonSnapwellBranding(QString const& bundlePath);
    ~BrellonSnapwellBranding() override;

    QString getStyleSheet() const override;
    QString getSplashScreen() const override;
    bool skipBasicOptions() const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
};

} // namespace branding
} // namespace qx
