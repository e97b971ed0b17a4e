/*
 * Builds the install, creation and login pages on demand and ties each to the one login
 * controller. The controller asks for a page by signal; the slot that answers sets the frame's
 * header and buttons, makes a new page, connects it, hands it to setWidget and only then lets the
 * former page of that kind go through releaseLater. The creation form works on whatever profile
 * the login model holds, so the ways into it from the login page call prepareNewVault first.
 */
#include "view/vault/LockvaneLoginWindow.h"

#include "controller/LockvaneLoginController.h"
#include "core/AppActionController.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/CloseControl.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneSetupWidget.h"

#include <QCoreApplication>
#include <QPushButton>

namespace qx {
namespace view {

namespace {

// The page leaves the window at once and goes from the event loop: it may
// be replaced from inside one of its own signals.
template <typename Page>
void releaseLater(QSharedPointer<Page> page)
{
    // The first page of each kind replaces nothing.
    if (page.isNull())
        return;
    page->hide();
    page->setParent(nullptr);
    // The lambda does nothing by itself: its captured copy keeps the page alive until the event
    // loop has run the call, and the reference goes with the lambda.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [page] { Q_UNUSED(page) }, Qt::QueuedConnection);
}

// addPageControl puts this object name on the Back button and backControl searches for it.
const char* const kPageBackName = "pageBackButton";

} // namespace

LockvaneLoginWindow::LockvaneLoginWindow(QWidget* parent)
    : AbstractLoginWindow(parent), m_controller(new controller::LockvaneLoginController)
{
    using C = controller::LockvaneLoginController;
    C* c = m_controller.data();
    connect(c, &C::signal_languageChanged, this, &QxWindow::slot_localizeQX);
    connect(c, &C::signal_showPleaseWait, this, qOverload<>(&QxWindow::slot_showPleaseWait));
    connect(c, &C::signal_hidePleaseWait, this, &QxWindow::slot_hidePleaseWait);
    connect(c, &C::signal_openSetup, this, &LockvaneLoginWindow::slot_openCreateWidget);
    connect(c, &C::signal_openLogin, this, &LockvaneLoginWindow::slot_openLoginWidget);
    connect(c, &C::signal_openMainScreen, this, &LockvaneLoginWindow::signal_loginDone);
    connect(c, &C::signal_openInstall, this, &LockvaneLoginWindow::slot_openInstall);
    // Last, because the controller can ask for the first page from inside this call, and a signal
    // emitted before the connections exist would be lost.
    c->startLogin();
}

LockvaneLoginWindow::~LockvaneLoginWindow()
{
    // The window's references to the pages are dropped while the window and its controller are
    // still whole, as the pages are connected to both.
    m_installPage.clear();
    m_loginPage.clear();
    m_createPage.clear();
}

// Turns off what slot_openInstall turns on. The creation and login slots call it first, so their
// look does not depend on the page shown before.
void LockvaneLoginWindow::initWindowGui()
{
    setOKCancelButton(QxWindow::NoButton);
    setHeaderVisible(false, false);
    setFooterVisible(false, false);
}

QPushButton* LockvaneLoginWindow::closeControl() const
{
    const QSharedPointer<QWidget> page = widget();
    QWidget* header = findChild<QWidget*>(QStringLiteral("containerHeader"));
    // isHidden() and not !isVisible(): a header that was not hidden itself still counts while the
    // window is not on screen yet.
    if (!m_installPage.isNull() && page == m_installPage && header != nullptr && !header->isHidden())
        return header->findChild<QPushButton*>(QStringLiteral("closeButton"));
    // Also reached by the install page when its header is hidden; slot_openInstall then puts the
    // control on the page.
    return page.isNull() ? nullptr : page->findChild<QPushButton*>(QLatin1String(kCornerCloseName));
}

QPushButton* LockvaneLoginWindow::backControl() const
{
    return m_createPage.isNull() ? nullptr : m_createPage->findChild<QPushButton*>(QLatin1String(kPageBackName));
}

QPushButton* LockvaneLoginWindow::addPageControl(QWidget* page, const char* name, bool right, bool onLight)
{
    // The close control comes from the shared helper and takes no name from here. It has to be
    // added before Back, which takes its place from it.
    if (right)
        return addCornerCloseControl(this, page, onLight);
    auto* control = new QPushButton(page);
    control->setObjectName(QLatin1String(name));
    // The keyboard stays with the fields of the page, and as the button is not auto-default
    // either, Return in a dialog does not press it.
    control->setFocusPolicy(Qt::NoFocus);
    control->setAutoDefault(false);
    control->setCursor(Qt::PointingHandCursor);
    control->setText(core::AppActionController::translate(QStringLiteral("QT_SYNC_BUTTON_BACK")));
    control->setIcon(QIcon(QStringLiteral(":/res/images/Lockvane/page_back.png")));
    // After the text and icon are set, since the resulting width and height place the button
    // below.
    control->adjustSize();
    // Beside the close control: the band's left holds the edition's logo.
    const QPushButton* close = page->findChild<QPushButton*>(QLatin1String(kCornerCloseName));
    // The right edge of Back, one margin left of the close control or of the page's border. With a
    // margin of 8, a close control at x 560 gives the edge 552, and a button 70 wide starts at
    // 482.
    const int edge = close != nullptr ? close->x() - kCornerControlMargin : page->width() - kCornerControlMargin;
    // Centres the button on a height of 24 below the margin: 20 high moves it 2 down, 30 high
    // moves it 3 up.
    control->move(edge - control->width(), kCornerControlMargin + (24 - control->height()) / 2);
    control->raise();
    // A child added to a page already on screen stays hidden until shown, and Back is added after
    // setWidget.
    control->show();
    return control;
}

void LockvaneLoginWindow::slot_installDriveConnected(bool pIsConnected)
{
    activateOkButton(pIsConnected);
}

void LockvaneLoginWindow::slot_clickOkButton()
{
    // m_installPage stays set after another page has taken its place, so the pointer alone does
    // not tell that it is shown.
    if (!m_installPage.isNull() && m_installPage->isVisible())
        m_installPage->slot_installDriveSelected();
}

void LockvaneLoginWindow::showEvent(QShowEvent*)
{
    raise();
    centerScreen();
}

void LockvaneLoginWindow::slot_openInstall()
{
    setOKCancelButton(QxWindow::OkButton);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_OK"), QString(), QString());
    setHeaderVisible(true, false);
    // Nothing else leaves this page while no drive is plugged.
    showHeaderCloseControl(this);
    // Without this second reference, reset() below could delete the old page while one of its own
    // signals is still running.
    const QSharedPointer<InstallWidgetv2> former = m_installPage;
    m_installPage.reset(new InstallWidgetv2(this));
    // Before the page first reads its drives, so that OK follows them.
    connect(m_installPage.data(), &InstallWidgetv2::signal_installDriveConnected, this,
            &LockvaneLoginWindow::slot_installDriveConnected);
    connect(m_installPage.data(), &InstallWidgetv2::signal_dirCommited, m_controller.data(),
            &controller::LockvaneLoginController::slot_dirCommited);
    m_installPage->slot_localize();
    setWidget(m_installPage, false);
    setLeftRightBorderVisible(false, true);
    // A low screen takes the header away: the page carries the control then.
    const QWidget* header = findChild<QWidget*>(QStringLiteral("containerHeader"));
    if (header != nullptr && header->isHidden())
        addPageControl(m_installPage.data(), kCornerCloseName, true, true);
    releaseLater(former);
}

// Works with the login model's profile as it stands. The controller's signal_openSetup comes here
// directly, without prepareNewVault.
void LockvaneLoginWindow::slot_openCreateWidget()
{
    using C = controller::LockvaneLoginController;
    initWindowGui();
    const QSharedPointer<LockvaneSetupWidget> former = m_createPage;
    m_createPage.reset(new LockvaneSetupWidget(this));
    LockvaneSetupWidget* page = m_createPage.data();
    connect(page, &LockvaneSetupWidget::signal_languageChanged, this, &QxWindow::slot_localizeQX);
    connect(page, &LockvaneSetupWidget::signal_createVault, m_controller.data(), &C::slot_createVault);
    connect(m_controller.data(), &C::signal_profileCreationError, page,
            &LockvaneSetupWidget::slot_displayProfileCreationMessage);
    addPageControl(page, kCornerCloseName, true);
    setWidget(m_createPage, false);
    setLeftRightBorderVisible(false, true);
    releaseLater(former);
}

void LockvaneLoginWindow::slot_openLoginWidget()
{
    using C = controller::LockvaneLoginController;
    initWindowGui();
    const QSharedPointer<LockvaneLoginWidget> former = m_loginPage;
    // The constructor reads the vaults and chooses the first, so the login model's profile and the
    // language may already have changed when it returns.
    m_loginPage.reset(new LockvaneLoginWidget(true, this));
    LockvaneLoginWidget* page = m_loginPage.data();
    connect(page, &LockvaneLoginWidget::signal_openProfile, m_controller.data(), &C::slot_openProfile);
    connect(page, &LockvaneLoginWidget::signal_newProfile, this, &LockvaneLoginWindow::slot_newVaultFromLogin);
    connect(page, &LockvaneLoginWidget::signal_profileListEmpty, this, [this] {
        // The last vault went: nothing to go back to.
        prepareNewVault();
        slot_openCreateWidget();
    });
    // The page sends the deletion request to the backup controller itself, but hears of its end
    // through this login controller.
    connect(m_controller.data(), &C::signal_profileDeleted, page, &LockvaneLoginWidget::slot_profileDeletedUpdate);
    connect(m_controller.data(), &C::signal_profileOpenError, page, &LockvaneLoginWidget::slot_profileOpenError);
    addPageControl(page, kCornerCloseName, true);
    setWidget(m_loginPage, false);
    setLeftRightBorderVisible(false, true);
    releaseLater(former);
}

void LockvaneLoginWindow::prepareNewVault()
{
    // The login model holds the vault chosen on the login page: the new
    // vault is a model of its own, or the form would edit the chosen one.
    QSharedPointer<model::BackupProfileModel> vault(new model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName(QStringLiteral("My Vault"));
    // Handed over last, with the name and the encryption flag already set.
    model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
}

// The order matters: the new vault must be in the login model before the form is built, and Back
// needs both the new page and its close control.
void LockvaneLoginWindow::slot_newVaultFromLogin()
{
    prepareNewVault();
    slot_openCreateWidget();
    QPushButton* back = addPageControl(m_createPage.data(), kPageBackName, false);
    // The road of the first page again: the vaults are read afresh and the
    // first of them chosen, as at the start.
    connect(back, &QPushButton::clicked, m_controller.data(), &controller::LockvaneLoginController::startLogin);
}

} // namespace view
} // namespace qx
