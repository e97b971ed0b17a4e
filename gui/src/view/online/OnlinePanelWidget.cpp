/*
 * Hosts the three account pages in one frame and shows the one that fits the account state. The
 * pages are created once and kept; a switch changes which of them is visible and which sits in the
 * frame's layout. State changes come from the account controller to slot_switchState, which the
 * constructor also calls once directly because its connections are made last. Signals of the pages
 * are passed on to the host unchanged, and the host is expected to call slot_localize for the
 * texts.
 */
#include "view/online/OnlinePanelWidget.h"

#include "ui_OnlinePanelWidget.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "model/BackupProfileModel.h"
#include "view/TextType.h"
#include "view/online/OnlineLinks.h"
#include "view/online/OnlinePanelPages.h"

#include <QApplication>

namespace qx {
namespace view {

using core::AppActionController;

OnlinePanelWidget::OnlinePanelWidget(QSharedPointer<model::BackupProfileModel> profile, WidgetLocation location,
                                     QWidget* parent)
    : QWidget(parent), m_ui(new Ui::OnlinePanelWidget), m_location(location), m_profile(std::move(profile))
{
    m_ui->setupUi(this);
    // Made in the frame they are shown in: a page moved there later would
    // be hidden by the move until the event loop ran.
    QWidget* frame = m_ui->onlineFormFrame;
    m_creation = new OnlineCreationWidget(frame);
    // The profile was moved into the member, so m_profile is used from here on. It may be null,
    // which counts as not logged.
    m_logged = new OnlineLoggedWidget(m_profile, m_location, frame);
    m_visit = new OnlineLoginVisit(!m_profile.isNull() && m_profile->isOnlineLogged(), frame);
    // Hidden before the first switch because some states change no page, such as a visiting
    // computer outside location 3. The creation page is then the one that remains.
    m_logged->hide();
    m_visit->hide();
    if (m_location != WIDGET_LOCATION_SETUP)
        m_ui->widgetToHide->hide();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    m_ui->starLabel->setVisible(edition.isNull() || edition->isAdvertisingTextVisible());
    // Must be set before the first switch, which asks it whether this is a visiting computer.
    m_online = controller::OnlineBackupController::getInstance();
    slot_switchState(!m_profile.isNull() && m_profile->isOnlineLogged(), online::ONLINE_ERROR_NONE);
    // After the first switch the creation page may be hidden and out of the layout. putIn adds it
    // back without showing it, and a hidden widget takes no room there.
    putIn(m_creation);
    initConnect();
}

OnlinePanelWidget::~OnlinePanelWidget() = default;

// Connects after the first switch, so that call cannot be doubled by a signal. Without the account
// controller the panel keeps the state it was built with.
void OnlinePanelWidget::initConnect()
{
    if (!m_online.isNull()) {
        connect(m_online.data(), &controller::OnlineBackupController::signal_switchOnlineState, this,
                &OnlinePanelWidget::slot_switchState);
        connect(m_online.data(), &controller::OnlineBackupController::signal_onlineLoginSuccess, this,
                &OnlinePanelWidget::signal_creationSuccessfulDialogClosed);
    }
    // A created account and a successful login end in the same signal, so the host cannot tell
    // them apart by it.
    connect(m_creation, &OnlineCreationWidget::signal_onlineAccountCreationSucceed, this,
            &OnlinePanelWidget::signal_creationSuccessfulDialogClosed);
    connect(m_creation, &OnlineCreationWidget::signal_closeOnlineDialog, this,
            &OnlinePanelWidget::signal_closeOnlineDialog);
    connect(m_logged, &OnlineLoggedWidget::signal_disableSysTray, this, &OnlinePanelWidget::signal_disableSysTray);
    connect(m_logged, &OnlineLoggedWidget::signal_enableSysTray, this, &OnlinePanelWidget::signal_enableSysTray);
    connect(m_logged, &OnlineLoggedWidget::signal_openOnlineSetting, this,
            &OnlinePanelWidget::signal_openOnlineSetting);
    connect(m_logged, &OnlineLoggedWidget::signal_openRestore, this, &OnlinePanelWidget::signal_openRestore);
    // The label hands over the href of the clicked link, here a page key and not an address.
    connect(m_ui->advertiseLabel, &QLabel::linkActivated, this, &OnlinePanelWidget::slot_openUrl);
}

// Nothing in this class shows the star note again after this. Title and text do come back at the
// next switch to the not-logged state, unless the edition is a vault one.
void OnlinePanelWidget::displaySimpleVersion()
{
    m_ui->onlineCreateTitle->hide();
    m_ui->advertiseLabel->hide();
    m_ui->starLabel->hide();
}

void OnlinePanelWidget::showLoginForm()
{
    m_creation->showLoginForm();
}

// Adds the page unless it is already in the layout, so repeated switches to one state do not
// insert it twice.
void OnlinePanelWidget::putIn(QWidget* page)
{
    if (m_ui->verticalLayout_2->indexOf(page) < 0)
        m_ui->verticalLayout_2->addWidget(page);
}

// Takes the page out of the layout only. It stays a child of the frame and keeps its visibility,
// so callers hide it themselves.
void OnlinePanelWidget::takeOut(QWidget* page)
{
    m_ui->verticalLayout_2->removeWidget(page);
}

void OnlinePanelWidget::slot_switchState(bool logged, online::onlineError_t)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without branding the panel behaves as a non-vault edition.
    const bool vault = !edition.isNull() && edition->isLockvane();
    // Tested before the login state: on a visiting computer at location 3 the visit page is shown
    // even when logged is true.
    if (!m_online.isNull() && m_online->isVisitPc()) {
        if (m_location == WIDGET_LOCATION_ONLINE_PANEL) {
            m_visit->show();
            m_creation->hide();
            takeOut(m_creation);
            // One page at a time, also after the logged-in one.
            m_logged->hide();
            takeOut(m_logged);
            putIn(m_visit);
            m_ui->widgetToHide->hide();
        }
    } else {
        m_visit->hide();
        takeOut(m_visit);
        // Logged in with a vault edition matches neither branch, so whichever of the other two
        // pages was shown stays. For example, at location 1 a logged non-vault edition gets the
        // logged-in page and the strip, while a vault edition keeps the creation page and its
        // strip setting.
        if (logged && !vault) {
            m_logged->show();
            m_creation->hide();
            takeOut(m_creation);
            putIn(m_logged);
            // Clears what an earlier run left in the progress panel before the user sees the page
            // again.
            m_logged->reinitProgressState();
            m_ui->widgetToHide->setVisible(m_location == WIDGET_LOCATION_SETUP);
            m_ui->onlineCreateTitle->hide();
            m_ui->advertiseLabel->hide();
        } else if (!logged) {
            m_logged->hide();
            m_creation->show();
            takeOut(m_logged);
            putIn(m_creation);
            m_ui->widgetToHide->hide();
            m_ui->onlineCreateTitle->show();
            m_ui->advertiseLabel->show();
            // Has to come after the two show calls above, which would otherwise bring title and
            // text back.
            if (vault)
                displaySimpleVersion();
        }
    }
    // Done in every state, so a page that is hidden now already has the right figures when it is
    // shown.
    m_logged->slot_updateOnlineSpace();
}

void OnlinePanelWidget::slot_openUrl(const QString& key)
{
    openRedirectPage(key);
}

void OnlinePanelWidget::slot_localize()
{
    m_creation->slot_localize();
    m_logged->slot_localize();
    m_visit->slot_localize();
    m_ui->starLabel->setText(AppActionController::translate(QStringLiteral("QT_ONLINE_STAR_TREVANT")));
    m_ui->clickNextLabel->setText(AppActionController::translate(QStringLiteral("QT_ONLINE_CLICK_NEXT")));

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool onlineEdition = !edition.isNull() && edition->isOnlineBackup();
    // The value is put unchanged between the quotes of the style attribute, so it has to be a
    // complete CSS declaration.
    const QString colour = edition.isNull() ? QString() : edition->getTextColor(TEXT_LINK);
    const QString link = QStringLiteral(" <a id='linkMorvane' href='whatisonline_orbeli' style='") + colour +
                         QStringLiteral("'>") +
                         AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_SETTINGS_PANEL_LEARN_MORE")) +
                         QStringLiteral("</a>");
    m_ui->onlineCreateTitle->setText(AppActionController::translate(
        onlineEdition ? QStringLiteral("QT_OB_MKT_TITLE") : QStringLiteral("QT_BCKP_ONLINE_CREATE_WIDGET_TITILE")));
    // The link is joined on after translation, so the translated text need not contain any markup
    // for it.
    m_ui->advertiseLabel->setText(AppActionController::translate(onlineEdition
                                                                     ? QStringLiteral("QT_OB_MKT_TXT")
                                                                     : QStringLiteral("QT_BCKP_ONLINE_CREATE_ADVERTISE")) +
                                  link);
    if (AppActionController::getInstance()->getLanguage() == QLatin1String("AR")) {
        // Starts from the application's font so that only the slant differs from the other texts.
        QFont italic = QApplication::font();
        italic.setItalic(true);
        m_ui->starLabel->setFont(italic);
    }
}

} // namespace view
} // namespace qx
