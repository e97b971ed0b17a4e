#pragma once
// Makes the action controller of a product line once and keeps it for the
// process. Product line 0 means the current edition's; the backup product
// line gets a BackupActionController (DesktopBackupActionController when the
// edition is the desktop application); a product line without controller,
// or no edition yet, gets the empty pointer.
//
// Threads: the GUI thread; nothing is locked.

#include "branding/IBranding.h"

#include <QSharedPointer>

namespace qx {
namespace core {

class BackupActionController;

class ActionControllerLazyFactory {
  public:
    static QSharedPointer<BackupActionController> getActionController(int productLine = 0);

    // Forgets the controllers made so far (tests that switch editions).
    static void reset();

  private:
    ActionControllerLazyFactory() = delete;
};

} // namespace core
} // namespace qx
