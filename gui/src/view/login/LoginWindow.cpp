/*
 * Hosts the profile chooser in the window frame and joins it to the login controller, the action
 * controller and, in one product line, a pin pad and a lost-and-found card. The constructor builds
 * the chooser and starts the controller's flow; when the controller asks for the chooser,
 * slot_openChooseProfile wires it and places it in the frame. From then on the chooser's requests
 * go to the controller or are passed on as this window's own signals. The pad is a dialog of its
 * own that follows the window as it moves, shows and hides.
 */
#include "view/login/LoginWindow.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "controller/LoginController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/IActionController.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/AbstractChooseProfileWidget.h"
#include "view/frame/QtWidgetFactory.h"
#include "view/login/LostAndFoundWidget.h"
#include "view/login/PinCodeDialog.h"

#include <QCloseEvent>

namespace qx {
namespace view {

namespace {

// One factory shared by all login windows, created empty on first use, so it can be set before any
// window exists.
QSharedPointer<QtWidgetFactory>& widgetFactory()
{
    static QSharedPointer<QtWidgetFactory> factory;
    return factory;
}

} // namespace

void LoginWindow::setWidgetFactory(QSharedPointer<QtWidgetFactory> factory)
{
    // Read by the constructor alone, so it affects windows built later. A null factory brings back
    // the default one.
    widgetFactory() = std::move(factory);
}

LoginWindow::LoginWindow(bool flag, QWidget* parent) : QxWindow(parent, true, false, NoButton, false)
{
    setObjectName(QStringLiteral("loginWindow"));
    m_controller.reset(new controller::LoginController);
    QtWidgetFactory programFactory;
    // The default factory lives on the stack until the constructor ends; it is needed just for the
    // creation of the chooser.
    QtWidgetFactory& factory = widgetFactory().isNull() ? programFactory : *widgetFactory();
    m_chooser = factory.createChooseProfileWidget(model::ModelLazyFactory::getLoginProfileModel(), this);
    if (!m_chooser.isNull())
        m_chooser->hide();
    m_edition = branding::BrandingSingleton::getBranding();
    if (!m_edition.isNull())
        setWindowFlags(m_edition->getWindowBorderPolicy());
    m_actions = core::ActionControllerLazyFactory::getActionController(0);

    using controller::LoginController;
    // Wired before the flow starts below, since a signal emitted during that call would otherwise
    // reach nobody.
    connect(m_controller.data(), &LoginController::signal_openChooseProfile, this,
            &LoginWindow::slot_openChooseProfile);
    connect(m_controller.data(), &LoginController::signal_languageChanged, this, &LoginWindow::slot_localize);
    connect(m_controller.data(), &LoginController::signal_openMainScreen, this, &LoginWindow::signal_loginDone);
    connect(m_controller.data(), &LoginController::signal_showPleaseWait, this,
            qOverload<>(&QxWindow::slot_showPleaseWait));
    connect(m_controller.data(), &LoginController::signal_hidePleaseWait, this, &QxWindow::slot_hidePleaseWait);

    // Made before the flow starts: its first step may wire the chooser to
    // the pad at once.
    if (isProductLine2()) {
        m_pinCode.reset(new PinCodeDialog(this));
        m_pinCode->hide();
    }
    m_controller->intialize(flag);

    if (!isProductLine2()) {
        setCloseButtonVisible(false);
        // Clears the maximize bit and adds the others to the flags already set, so the rest of the
        // edition's border policy survives. CustomizeWindowHint lets the single title bar hints
        // take effect.
        setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowSystemMenuHint |
                       Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    }
    setTitle(core::AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    setLeftRightBorderVisible(false, true);
    centerScreen();
}

LoginWindow::~LoginWindow()
{
    // The wait display goes first, while the window's parts still exist. The card and the pad are
    // children of this window; deleted here, they leave its child list, so the base class does not
    // delete them again. The controller goes last, after the widgets wired to it.
    slot_hidePleaseWait();
    m_edition.reset();
    m_actions.reset();
    m_lostAndFound.reset();
    m_pinCode.reset();
    m_chooser.reset();
    m_controller.reset();
}

bool LoginWindow::isProductLine2() const
{
    // Falls back to the singleton while m_edition is not set. No edition at all counts as not
    // being this product line.
    const QSharedPointer<branding::IBranding> edition =
        m_edition.isNull() ? branding::BrandingSingleton::getBranding() : m_edition;
    return !edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_SYNC;
}

bool LoginWindow::isSilentMode() const
{
    return m_controller->isSilentMode();
}

void LoginWindow::setProfileList(QList<QSharedPointer<model::ProfileModel>> profiles)
{
    // The arrival of the list ends the wait display, even when there is no chooser to receive it.
    slot_hidePleaseWait();
    if (!m_chooser.isNull())
        m_chooser->setProfileList(profiles);
}

void LoginWindow::slot_openChooseProfile()
{
    using controller::LoginController;
    // The controller may ask for the chooser more than once. Unique connections refuse duplicates,
    // so one click on the chooser is not passed on twice after the second request.
    const Qt::ConnectionType once = Qt::UniqueConnection;
    AbstractChooseProfileWidget* chooser = m_chooser.data();
    if (chooser != nullptr) {
        using C = AbstractChooseProfileWidget;
        connect(chooser, &C::signal_languageChanged, this, &LoginWindow::slot_localize, once);
        connect(chooser, &C::signal_newProfile, this, &LoginWindow::signal_newProfile, once);
        connect(chooser, &C::signal_profileListEmpty, this, &LoginWindow::signal_profileListEmpty, once);
        connect(chooser, &C::signal_enableSysTray, this, &LoginWindow::signal_enableSysTray, once);
        connect(chooser, &C::signal_disableSysTray, this, &LoginWindow::signal_disableSysTray, once);
        connect(chooser, &C::signal_importProfile, this, &LoginWindow::signal_importProfile, once);
        connect(chooser, &C::signal_openProfile, m_controller.data(), &LoginController::slot_openProfile, once);
        connect(m_controller.data(), &LoginController::signal_profileOpenError, chooser, &C::slot_profileOpenError,
                once);
        if (!m_actions.isNull())
            connect(m_actions.data(), &core::IActionController::signal_profileDeleted, chooser,
                    &C::slot_profileDeletedUpdate, once);
    }

    if (!isProductLine2()) {
        // In this branch the frame's OK button is the login button: it goes straight to the
        // controller's slot_openProfile.
        connect(this, &QxWindow::signal_clickOkButton, m_controller.data(), &LoginController::slot_openProfile,
                once);
        setOKCancelButton(OkButton);
        // Opening a profile can fail, and the chooser is told so through signal_profileOpenError;
        // the window therefore has to stay open after OK.
        setCloseOnOKButton(false);
        setFooterVisible(false, false);
        translateLoginButton();
    } else {
        // Each call makes a new card and drops the previous one, whose connections end with it.
        // That is why the connections to the card below need no unique flag.
        m_lostAndFound.reset(new LostAndFoundWidget(this));
        LostAndFoundWidget* card = m_lostAndFound.data();
        if (chooser != nullptr) {
            using C = AbstractChooseProfileWidget;
            connect(chooser, &C::signal_quitApplication, this, &LoginWindow::slot_quitApplication, once);
            connect(chooser, &C::signal_openPinCode, this, &LoginWindow::slot_openPinCode, once);
            connect(m_pinCode.data(), &PinCodeDialog::signal_pinCode, chooser, &C::slot_clickedPinCode, once);
            connect(this, &LoginWindow::signal_changeStateDirection, chooser, &C::slot_changeStateDirection, once);
            connect(chooser, &C::signal_languageChanged, card, &LostAndFoundWidget::slot_localize);
            connect(chooser, &C::signal_openLostAndFound, this, &LoginWindow::slot_openLostAndFound, once);
        }
        connect(this, &LoginWindow::signal_LostAndFoundToLoad, card, &LostAndFoundWidget::on_loadButton_clicked);
        if (!m_actions.isNull()) {
            connect(m_actions.data(), &core::IActionController::signal_loadLostAndFoundResult, card,
                    &LostAndFoundWidget::slot_lostAndFoundLoaded);
            connect(m_actions.data(), &core::IActionController::signal_saveLostAndFoundResult, card,
                    &LostAndFoundWidget::slot_lostAndFoundSaved);
        }
    }

    setWidget(m_chooser, false);
    raise();
}

void LoginWindow::translateLoginButton()
{
    // The first key is for the OK button; the other two stay empty.
    translateButton(QStringLiteral("QT_BACKUP_BCKP_ONLINE_ACCOUNT_MANAGEMENT_LOGIN"), QString(), QString());
}

void LoginWindow::slot_localize()
{
    slot_localizeQX();
    // isVisibleTo also holds while the window itself is hidden, provided the chooser would appear
    // with it, so a change of language is not missed then.
    if (!m_chooser.isNull() && m_chooser->isVisibleTo(this) && !isProductLine2())
        translateLoginButton();
}

QPoint LoginWindow::pinCodePosition() const
{
    const QRect frame = geometry();
    // QRect::right() is left + width - 1. A window at x 100, y 50 and 400 wide has right() 499, so
    // the pad starts at x 501, one free pixel from the edge, and at y 280.
    return QPoint(frame.right() + 2, frame.top() + 230);
}

void LoginWindow::slot_openPinCode()
{
    if (m_pinCode.isNull())
        return;
    m_pinCode->setGeometry(QRect(pinCodePosition(), m_pinCode->size()));
    // Works as a toggle. The signal carries true when the pad has just been hidden and false when
    // it has just been shown.
    if (m_pinCode->isVisible()) {
        m_pinCode->hide();
        emit signal_changeStateDirection(true);
    } else {
        m_pinCode->show();
        emit signal_changeStateDirection(false);
    }
}

void LoginWindow::slot_openLostAndFound()
{
    if (m_lostAndFound.isNull())
        return;
    slot_showPleaseWait(false);
    // Emitted before exec(), which returns only once the card is closed. The card's slot runs
    // inside this emit, so the wait display covers the request.
    emit signal_LostAndFoundToLoad();
    slot_hidePleaseWait();
    m_lostAndFound->centerInParentWindow();
    m_lostAndFound->exec();
}

void LoginWindow::slot_quitApplication()
{
    close();
}

void LoginWindow::moveEvent(QMoveEvent* event)
{
    QxWindow::moveEvent(event);
    // Moves the pad along even while it is hidden.
    if (!m_pinCode.isNull())
        m_pinCode->move(pinCodePosition());
}

void LoginWindow::showEvent(QShowEvent* event)
{
    QxWindow::showEvent(event);
    // Until the chooser is part of the window there is nothing to type a pin for, so the pad stays
    // hidden.
    if (m_chooser.isNull() || !m_chooser->isVisibleTo(this))
        return;
    if (!m_pinCode.isNull())
        m_pinCode->show();
    emit signal_changeStateDirection(false);
}

void LoginWindow::hideEvent(QHideEvent* event)
{
    QxWindow::hideEvent(event);
    // The pad would otherwise stay on the screen alone; showEvent brings it back.
    if (!m_pinCode.isNull())
        m_pinCode->hide();
}

void LoginWindow::closeEvent(QCloseEvent* event)
{
    // Emitted before the close is handled, so receivers run while the window is still open. The
    // call then goes straight to QDialog, past any close handling of the frame.
    emit signal_windowClosed();
    QDialog::closeEvent(event);
}

} // namespace view
} // namespace qx
