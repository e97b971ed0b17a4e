#pragma once
// The maker's own backup edition, also the edition of every product line
// that selects no other.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class MorvaneBackupBranding : public BackupBranding {
  public:
    explicit MorvaneBackupBranding(QString const& bundlePath);
    ~MorvaneBackupBranding() override;

    QString getStyleSheet() const override;
    bool isNotificationSytemSupported() const override;
};

} // namespace branding
} // namespace qx
