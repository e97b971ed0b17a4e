#include "view/vault/WindowFactory.h"

#include "core/AppActionController.h"
#include "view/PlaceholderWindow.h"
#include "view/frame/QxWindow.h"

namespace qx {
namespace view {

namespace {

WindowFactory::LoginWindowMaker& loginMaker()
{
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
    auto* frame = new QxWindow(QSharedPointer<QWidget>(new PlaceholderWindow), parent, false, false,
                               QxWindow::NoButton, false);
    frame->setTitle(core::AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    // A window among others, not a dialog that blocks them.
    frame->setModal(false);
    return QSharedPointer<QWidget>(frame);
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
