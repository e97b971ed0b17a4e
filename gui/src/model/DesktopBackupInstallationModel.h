#pragma once
// The profile manager of the desktop editions: the manager application
// counts as installed from the start; the engine's start sets state 4 when
// profiles of this computer (the desktop catalogue) exist, else 3, and
// announces nothing. A successful load of a profile announces dataChanged().
//
// Threads: the GUI thread only.

#include "model/AbstractProfileManager.h"

namespace qx {
namespace model {

class DesktopBackupInstallationModel : public AbstractProfileManager {
    Q_OBJECT

  public:
    DesktopBackupInstallationModel();
    ~DesktopBackupInstallationModel() override;

    bool isInstalled() const override { return true; }

  public slots:
    void slot_engineStarted() override;
};

} // namespace model
} // namespace qx
