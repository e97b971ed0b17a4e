/*
 * Keeps one maker per window kind in static storage shared by all factory objects, so a maker set
 * once changes what later create calls return until it is replaced or set to null.
 */
#include "view/vault/WindowFactory.h"

#include "view/vault/LockvaneLoginWindow.h"

namespace qx {
namespace view {

namespace {

WindowFactory::LoginWindowMaker& loginMaker()
{
    // Built at first use, so a setter that runs during another file's static initialisation still
    // finds it ready.
    static WindowFactory::LoginWindowMaker maker;
    return maker;
}

WindowFactory::MainWindowMaker& mainMaker()
{
    static WindowFactory::MainWindowMaker maker;
    return maker;
}

} // namespace

QSharedPointer<QWidget> WindowFactory::createLoginWindow(QWidget* parent) const
{
    if (loginMaker())
        return loginMaker()(parent);
    return QSharedPointer<QWidget>(new LockvaneLoginWindow(parent));
}

QSharedPointer<QWidget> WindowFactory::createMainWindow(bool vaultCreated) const
{
    return mainMaker() ? mainMaker()(vaultCreated) : QSharedPointer<QWidget>();
}

QSharedPointer<QWidget> WindowFactory::createSetupDialog(bool, bool, bool, QWidget*) const
{
    return QSharedPointer<QWidget>();
}

void WindowFactory::setLoginWindowMaker(LoginWindowMaker maker)
{
    loginMaker() = std::move(maker);
}

void WindowFactory::setMainWindowMaker(MainWindowMaker maker)
{
    mainMaker() = std::move(maker);
}

} // namespace view
} // namespace qx
