/*
 * Builds the pages that the online panel swaps between, plus the vault box, and keeps their
 * widgets in line with the edition, the profile and the settings. Each constructor sets up its
 * form first, then places child widgets in the form's frames and connects signals, so the slots
 * find their widgets ready. On the creation page isBoxOffered decides whether the user has a
 * choice, and slot_displayLoginForm applies that answer to both box and form. The logged-in page
 * reads its numbers from the shared profile model and passes its account panel's signals on. The
 * texts of the three panel pages stay unset by their constructors until slot_localize is called.
 */
#include "view/online/OnlinePanelPages.h"

#include "ui_OnlineCreationWidget.h"
#include "ui_OnlineLoggedWidget.h"
#include "ui_OnlineLoginVisit.h"
#include "ui_OnlineVaultWidget.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/DesktopSettings.h"
#include "core/Screens.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "view/online/OnlineFormWidget.h"
#include "view/online/OnlineLinks.h"
#include "view/online/OnlineLogOutWidget.h"
#include "view/online/OnlineRemoteWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include <QtMath>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// Looks up a text by its key. The keys are plain ASCII literals, so the Latin-1 wrapper is enough.
QString translated(const char* key)
{
    return AppActionController::translate(QLatin1String(key));
}

} // namespace

// --- The creation page.

OnlineCreationWidget::OnlineCreationWidget(QWidget* parent)
    : QWidget(parent), m_ui(new Ui::OnlineCreationWidget)
{
    m_ui->setupUi(this);
    // A sheet set on the page also reaches its children in Qt, so the form created next takes the
    // same font sizes.
    setStyleSheet(fontSheet(core::Screens::primary().physicalDpiX));
    m_form = new OnlineFormWidget(m_ui->formFrame, false);
    m_ui->verticalLayout_2->addWidget(m_form);

    connect(m_ui->logginCheckBox, &QCheckBox::clicked, m_form, &OnlineFormWidget::slot_switchToLogginMode);
    connect(m_form, &OnlineFormWidget::signal_onlineAccountCreationSucceed, this,
            &OnlineCreationWidget::signal_onlineAccountCreationSucceed);
    connect(m_form, &OnlineFormWidget::signal_closeOnlineDialog, this,
            &OnlineCreationWidget::signal_closeOnlineDialog);
    // The account controller may be absent; the page then works without reacting to log-outs.
    if (const QSharedPointer<controller::OnlineBackupController> online =
            controller::OnlineBackupController::getInstance())
        connect(online.data(), &controller::OnlineBackupController::signal_onlineLogout, this,
                &OnlineCreationWidget::slot_displayLoginForm);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // The stored flag is not what hides the box here: for such an edition isBoxOffered returns
    // false before it reads the flag.
    if (!edition.isNull() && !edition->isCreateOnlineAvailable())
        core::DesktopSettings::setHasCreatedOnlineAccount(true);
    // Where the box is offered the form is left in the creation mode it was built with. Otherwise
    // it is forced into login mode at once.
    if (isBoxOffered())
        m_ui->logginCheckBox->show();
    else
        slot_displayLoginForm();
}

// Defined here because the unique_ptr must see the complete Ui class to delete it, and the header
// has only a forward declaration. The other pages do the same.
OnlineCreationWidget::~OnlineCreationWidget() = default;

QString OnlineCreationWidget::fontSheet(double physicalDpiX)
{
    const int dpi = qRound(physicalDpiX);
    if (dpi > 120)
        return QStringLiteral("*{font-size: 8pt;} QLabel#onlineCreateTitle{font-size: 10pt;} "
                              "QLabel#createTitleLabel{font-size: 9pt;}");
    if (dpi > 96)
        return QStringLiteral("*{font-size: 9pt;} QLabel#onlineCreateTitle{font-size: 11pt;} "
                              "QLabel#createTitleLabel{font-size: 10pt;}");
    return QString();
}

// Tells whether the user can choose between creating an account and signing in. It reads the
// settings at each call, so the answer can change from true to false once an account has been
// recorded.
bool OnlineCreationWidget::isBoxOffered() const
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without branding nothing restricts the choice.
    if (edition.isNull())
        return true;
    if (!edition->isCreateOnlineAvailable())
        return false;
    // An edition that allows several accounts passes on the first test, whatever the stored flag
    // says. A one-account edition passes while the flag is still false.
    return !edition->oneOnlineAccount() || !core::DesktopSettings::hasCreatedOnlineAccount();
}

// Where the box is offered and the form is in creation mode, this leaves it in creation mode;
// login mode is forced only where there is no choice.
void OnlineCreationWidget::showLoginForm()
{
    slot_displayLoginForm();
}

void OnlineCreationWidget::slot_displayLoginForm()
{
    // Without a choice to make the form can only sign in.
    if (isBoxOffered()) {
        m_ui->logginCheckBox->show();
    } else {
        m_ui->logginCheckBox->hide();
        // setChecked does not emit clicked, the signal that drives the form, so the form has to be
        // switched by a separate call.
        m_ui->logginCheckBox->setChecked(true);
        m_form->slot_switchToLogginMode(true);
    }
    // Covers an offered box whose form is already in login mode: the tick is put back to match. A
    // form in creation mode is left alone, and so is its box.
    if (m_form->isLogginMode()) {
        m_ui->logginCheckBox->setChecked(true);
        m_form->slot_switchToLogginMode(true);
    }
}

void OnlineCreationWidget::slot_localize()
{
    m_ui->logginCheckBox->setText(translated("QT_OB_ALREADY_HAVE_ACCOUNT"));
    m_form->slot_localize();
}

// --- The logged-in page.

OnlineLoggedWidget::OnlineLoggedWidget(QSharedPointer<model::BackupProfileModel> model, WidgetLocation location,
                                       QWidget* parent)
    : QWidget(parent), m_ui(new Ui::OnlineLoggedWidget), m_location(location), m_model(std::move(model))
{
    m_ui->setupUi(this);
    // Made in their frames (a widget moved into one is hidden until the event
    // loop runs).
    m_account = new OnlineLogOutWidget(m_model, m_location, m_ui->accountInfoFrame);
    m_space = new OnlineSpaceWidget(m_ui->onlineSpaceFrame);
    // The profile may be null. The page is still built, and the space bar then stays as its own
    // constructor left it.
    if (!m_model.isNull())
        connect(m_model.data(), &model::BackupProfileModel::signal_updateOnlineSpace, this,
                &OnlineLoggedWidget::slot_updateOnlineSpace);
    m_ui->verticalLayout_2->addWidget(m_account);
    m_ui->verticalLayout_3->addWidget(m_space);
    connect(m_account, &OnlineLogOutWidget::signal_disableSysTray, this, &OnlineLoggedWidget::signal_disableSysTray);
    connect(m_account, &OnlineLogOutWidget::signal_enableSysTray, this, &OnlineLoggedWidget::signal_enableSysTray);
    connect(m_account, &OnlineLogOutWidget::signal_openOnlineSetting, this,
            &OnlineLoggedWidget::signal_openOnlineSetting);
    connect(m_account, &OnlineLogOutWidget::signal_openRestore, this, &OnlineLoggedWidget::signal_openRestore);
    // The button goes straight to the account panel, which does the log-out; this page keeps no
    // login state of its own.
    connect(m_ui->logOutButton, &QPushButton::clicked, m_account, &OnlineLogOutWidget::slot_onlineLogout);
    // At other locations m_remote stays null and its empty frame is hidden, so code that uses the
    // progress panel has to test the pointer.
    if (m_location == WIDGET_LOCATION_ONLINE_PANEL) {
        m_remote = new OnlineRemoteWidget(m_ui->onlineRemoteCtrFrame, true);
        m_ui->verticalLayout_4->addWidget(m_remote);
    } else {
        m_ui->onlineRemoteCtrFrame->hide();
    }
    // The signal reports later changes only, so the first figures are fetched here.
    slot_updateOnlineSpace();
}

OnlineLoggedWidget::~OnlineLoggedWidget() = default;

void OnlineLoggedWidget::slot_updateOnlineSpace()
{
    if (m_space == nullptr || m_model.isNull())
        return;
    // A text that is not a number reads 0.
    m_space->updateSpaceBar(m_model->getUsedOnlineSpace().toLongLong(), m_model->getTotalOnlineSpace().toLongLong());
}

// Called when the panel switches to this page. It does nothing where no progress panel was made.
void OnlineLoggedWidget::reinitProgressState()
{
    if (m_remote != nullptr)
        m_remote->initProgress();
}

void OnlineLoggedWidget::slot_localize()
{
    m_account->slot_localize();
    m_space->slot_localize();
    m_ui->logOutButton->setText(translated("QT_BACKUP_BCKP_ONLINE_LOGOUT"));
    // The html tags make Qt treat the tooltip as rich text, which it wraps over several lines
    // instead of showing one long line.
    m_ui->logOutButton->setToolTip(QStringLiteral("<html>") + translated("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_RESET") +
                                   QStringLiteral("</html>"));
}

// --- The visiting-computer page.

OnlineLoginVisit::OnlineLoginVisit(bool accountExist, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::OnlineLoginVisit), m_accountExist(accountExist)
{
    m_ui->setupUi(this);
    // The link is useful only with an account, so its visibility follows the same flag that
    // selects the text in slot_localize.
    m_ui->onlineAccessLink->setVisible(m_accountExist);
    connect(m_ui->onlineAccessLink, &QPushButton::clicked, this, &OnlineLoginVisit::slot_openOnlineAccess);
    connect(m_ui->knowAboutLink, &QPushButton::clicked, this, &OnlineLoginVisit::slot_openOnlineWebsite);
}

OnlineLoginVisit::~OnlineLoginVisit() = default;

// The texts are set again because the main one depends on the flag: going from false to true
// replaces QT_OB_VISITINGPC_NOACCOUNT by QT_OB_VISITINGPC and shows the link.
void OnlineLoginVisit::setAccountExist(bool accountExist)
{
    m_accountExist = accountExist;
    m_ui->onlineAccessLink->setVisible(m_accountExist);
    slot_localize();
}

void OnlineLoginVisit::slot_localize()
{
    m_ui->onlineMarketingTxt->setText(m_accountExist ? translated("QT_OB_VISITINGPC") : translated("QT_OB_VISITINGPC_NOACCOUNT"));
    m_ui->knowAboutLink->setText(translated("QT_BACKUP_BCKP_ONLINE_LEARN_MORE"));
    m_ui->onlineAccessLink->setText(translated("QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA"));
}

void OnlineLoginVisit::slot_openOnlineWebsite()
{
    // The same page key as the link in the advertising text of OnlinePanelWidget.
    openRedirectPage(QStringLiteral("whatisonline_orbeli"));
}

// The address is asked for at each click and not kept. Without the action controller the click
// does nothing.
void OnlineLoginVisit::slot_openOnlineAccess()
{
    if (const QSharedPointer<core::BackupActionController> controller = core::BackupActionController::getInstance())
        openEngineLink(controller->onlineGetSearchLink(true));
}

// --- The vault option.

OnlineVaultWidget::OnlineVaultWidget(model::BackupProfileModel& model, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::OnlineVaultWidget), m_model(model)
{
    m_ui->setupUi(this);
    slot_localize();
    // The box takes the profile's value before any connection exists, so it is right even when
    // there is no option model to announce changes.
    slot_updateOptions();
    if (const QSharedPointer<model::BackupOptionsModel> options = m_model.getOptionModel()) {
        connect(options.data(), &model::BackupOptionsModel::signal_optionsUpdated, this,
                &OnlineVaultWidget::slot_updateOptions);
        connect(options.data(), &model::BackupOptionsModel::signal_optionsLoaded, this,
                &OnlineVaultWidget::slot_updateOptions);
    }
    // Connected to clicked, which setChecked does not emit. Reading the options into the box
    // therefore does not write them back to the profile, and no loop arises between the two slots.
    connect(m_ui->onlineVaultCheckBox, &QCheckBox::clicked, this, &OnlineVaultWidget::slot_updateModel);
}

OnlineVaultWidget::~OnlineVaultWidget() = default;

void OnlineVaultWidget::slot_localize()
{
    m_ui->onlineVaultCheckBox->setText(translated("QT_QJ_SEND_VAULT_ONLINE"));
}

void OnlineVaultWidget::slot_updateOptions()
{
    m_ui->onlineVaultCheckBox->setChecked(m_model.backupVaultOnline());
}

// By the time clicked arrives the box has its new state, so isChecked gives the user's choice.
void OnlineVaultWidget::slot_updateModel()
{
    m_model.setBackupVaultOnline(m_ui->onlineVaultCheckBox->isChecked());
}

} // namespace view
} // namespace qx
