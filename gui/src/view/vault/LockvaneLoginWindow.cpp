#include "view/vault/LockvaneLoginWindow.h"

#include "controller/LockvaneLoginController.h"
#include "view/login/InstallWidgetv2.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/LockvaneSetupWidget.h"

#include <QCoreApplication>

namespace qx {
namespace view {

namespace {

// The page leaves the window at once and goes from the event loop: it may
// be replaced from inside one of its own signals.
template <typename Page>
void releaseLater(QSharedPointer<Page> page)
{
    if (page.isNull())
        return;
    page->hide();
    page->setParent(nullptr);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [page] { Q_UNUSED(page) }, Qt::QueuedConnection);
}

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
    c->startLogin();
}

LockvaneLoginWindow::~LockvaneLoginWindow()
{
    m_installPage.clear();
    m_loginPage.clear();
    m_createPage.clear();
}

void LockvaneLoginWindow::initWindowGui()
{
    setOKCancelButton(QxWindow::NoButton);
    setHeaderVisible(false, false);
    setFooterVisible(false, false);
}

void LockvaneLoginWindow::slot_installDriveConnected(bool pIsConnected)
{
    activateOkButton(pIsConnected);
}

void LockvaneLoginWindow::slot_clickOkButton()
{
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
    releaseLater(former);
}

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
    setWidget(m_createPage, false);
    setLeftRightBorderVisible(false, true);
    releaseLater(former);
}

void LockvaneLoginWindow::slot_openLoginWidget()
{
    using C = controller::LockvaneLoginController;
    initWindowGui();
    const QSharedPointer<LockvaneLoginWidget> former = m_loginPage;
    m_loginPage.reset(new LockvaneLoginWidget(true, this));
    LockvaneLoginWidget* page = m_loginPage.data();
    connect(page, &LockvaneLoginWidget::signal_openProfile, m_controller.data(), &C::slot_openProfile);
    connect(page, &LockvaneLoginWidget::signal_newProfile, this, &LockvaneLoginWindow::slot_openCreateWidget);
    connect(page, &LockvaneLoginWidget::signal_profileListEmpty, this, &LockvaneLoginWindow::slot_openCreateWidget);
    connect(m_controller.data(), &C::signal_profileDeleted, page, &LockvaneLoginWidget::slot_profileDeletedUpdate);
    connect(m_controller.data(), &C::signal_profileOpenError, page, &LockvaneLoginWidget::slot_profileOpenError);
    setWidget(m_loginPage, false);
    setLeftRightBorderVisible(false, true);
    releaseLater(former);
}

} // namespace view
} // namespace qx
