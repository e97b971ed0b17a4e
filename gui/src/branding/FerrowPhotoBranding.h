#pragma once
// The firm Ferrow's edition preset for photos.
//
// Threads: the GUI thread only.

#include "branding/FerrowBranding.h"

namespace qx {
namespace branding {

class FerrowPhotoBranding : public FerrowBranding {
  public:
    explicit FerrowPhotoBranding(QString const& bundlePath);
    ~FerrowPhotoBranding() override;

    bool skipBasicOptions() const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
};

} // namespace branding
} // namespace qx
