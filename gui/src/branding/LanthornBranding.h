#pragma once
// The backup edition made for the firm Lanthorn, with the maker's own sheet.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class LanthornBranding : public BackupBranding {
  public:
    explicit LanthornBranding(QString const& bundlePath);
    ~LanthornBranding() override;

    QString getStyleSheet() const override;
    QString getWebSite() const override;
    QString getCustomerName() const override;
};

} // namespace branding
} // namespace qx
