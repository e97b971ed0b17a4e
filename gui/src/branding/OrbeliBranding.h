#pragma once
// The backup edition built for the online storage service: the local backup
// may be left without a selection.
//
// Threads: the GUI thread only.

#include "branding/BackupBranding.h"

namespace qx {
namespace branding {

class OrbeliBranding : public BackupBranding {
  public:
    explicit OrbeliBranding(QString const& bundlePath);
    ~OrbeliBranding() override;

    QString getStyleSheet() const override;
    bool isLocalBackupOptional() const override;
    QString getDesktopDataFolderName() const override;
};

} // namespace branding
} // namespace qx
