#pragma once
// Keeps the action controller of each product line for the process: the
// first request for a line asks ActionControllerFactory and stores its
// answer, the empty one too, so the factory is asked once per line. Line 0
// means the running edition's line (none without an edition: the empty
// pointer, nothing stored).
//
// The controllers are released when the application object goes (a post
// routine), before the libraries' own objects; reset() releases them at once
// (tests that switch editions), with the controller the event dispatch kept.
//
// Threads: the GUI thread; nothing is locked.

#include "branding/IBranding.h"

#include <QSharedPointer>

namespace qx {
namespace core {

class IActionController;

class ActionControllerLazyFactory {
  public:
    static QSharedPointer<IActionController> getActionController(int productLine = 0);

    // Whether the cache holds an answer (possibly empty) for the line.
    static bool holds(branding::IBranding::ProductLine line);

    static void reset();

  private:
    ActionControllerLazyFactory() = delete;
};

} // namespace core
} // namespace qx
