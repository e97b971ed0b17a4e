/*
 * Hands out one shared controller per product line, built on first request and kept in a map local
 * to this source. Releasing empties that map first, drops the dispatch controller next and lets
 * the stored controllers go last.
 */
#include "core/ActionControllerLazyFactory.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerFactory.h"
#include "core/BackupActionController.h"

#include <QCoreApplication>
#include <QMap>

namespace qx {
namespace core {

namespace {

typedef QMap<branding::IBranding::ProductLine, QSharedPointer<IActionController> > Controllers;

Controllers& actionControllers()
{
    static Controllers controllers;
    return controllers;
}

void releaseAtExit()
{
    ActionControllerLazyFactory::reset();
}

} // namespace

QSharedPointer<IActionController> ActionControllerLazyFactory::getActionController(int productLine)
{
    if (productLine == 0) {
        const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
        if (edition.isNull())
            return QSharedPointer<IActionController>();
        productLine = edition->getProductLine();
    }
    const auto line = static_cast<branding::IBranding::ProductLine>(productLine);
    Controllers& controllers = actionControllers();
    const Controllers::const_iterator found = controllers.constFind(line);
    // Tests for the key, not for a non-null pointer, so a stored empty answer is returned without
    // asking the factory again.
    if (found != controllers.constEnd())
        return found.value();
    // The controllers hold timers and talk to the engine: they go with the
    // application object, not after it.
    static const bool routineAdded = [] {
        // The static initialiser runs once in the process, so the routine is not added again when
        // the map refills after reset().
        qAddPostRoutine(&releaseAtExit);
        return true;
    }();
    Q_UNUSED(routineAdded);
    const QSharedPointer<IActionController> controller = ActionControllerFactory::getActionController(line);
    controllers.insert(line, controller);
    return controller;
}

bool ActionControllerLazyFactory::holds(branding::IBranding::ProductLine line)
{
    return actionControllers().contains(line);
}

void ActionControllerLazyFactory::reset()
{
    // Swapped out first: releasing a controller may ask for one again.
    Controllers released;
    // A request made during the release finds an empty map and cannot disturb the entries being
    // destroyed.
    released.swap(actionControllers());
    BackupActionController::releaseDispatchController();
    released.clear();
}

} // namespace core
} // namespace qx
