#pragma once
// Makes a new backup action controller for a product line: for line 1 a
// DesktopBackupActionController in the desktop editions, a
// BackupActionController in the others; the empty pointer for any other
// line. The caller owns what it gets; the program asks only through
// ActionControllerLazyFactory, which keeps one per line.
//
// Threads: the GUI thread only.

#include "branding/IBranding.h"

#include <QSharedPointer>

namespace qx {
namespace core {

class IActionController;

class ActionControllerFactory {
  public:
    static QSharedPointer<IActionController> getActionController(branding::IBranding::ProductLine line);

  private:
    ActionControllerFactory() = delete;
};

} // namespace core
} // namespace qx
