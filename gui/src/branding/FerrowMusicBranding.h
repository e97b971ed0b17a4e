#pragma once
// The firm Ferrow's edition preset for music.
//
// Threads: the GUI thread only.

#include "branding/FerrowBranding.h"

namespace qx {
namespace branding {

class FerrowMusicBranding : public FerrowBranding {
  public:
    explicit FerrowMusicBranding(QString const& bundlePath);
    ~FerrowMusicBranding() override;

    bool skipBasicOptions() const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
};

} // namespace branding
} // namespace qx
