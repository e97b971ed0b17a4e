#pragma once
// The firm Ferrow's edition preset for office documents.
//
// Threads: the GUI thread only.

#include "branding/FerrowBranding.h"

namespace qx {
namespace branding {

class FerrowOfficeBranding : public FerrowBranding {
  public:
    explicit FerrowOfficeBranding(QString const& bundlePath);
    ~FerrowOfficeBranding() override;

    bool skipBasicOptions() const override;
    void applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const override;
};

} // namespace branding
} // namespace qx
