/*
 * Runs the page on which a new vault is set up. The password form writes its fields into a profile
 * it shares with this page and sends back a verdict, which is stored and combined with the
 * agreement box to switch the create button. A click has the form judged once more and then only
 * emits a signal; the creation itself is left to the receiver. A refusal comes back as a request
 * result, whose code is turned into text for the same error line the form's own messages use.
 * Construction builds the widgets, then connects them, then sets their texts, as each step needs
 * the one before.
 */
#include "view/vault/LockvaneSetupWidget.h"

#include "ui_LockvaneSetupWidget.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "core/AppActionController.h"
#include "core/DataFolderCheck.h"
#include "core/InstallPathSingleton.h"
#include "core/LanguageUtils.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/MessageDialog.h"
#include "view/login/EulaDialog.h"
#include "view/login/SelectLanguage.h"
#include "view/vault/PasswordHintWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QStringList>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

QString setupText(const char* key)
{
    return AppActionController::translate(QLatin1String(key));
}

// The error line's height in the form: two lines.
const int kErrorLineHeight = 40;

} // namespace

LockvaneSetupWidget::LockvaneSetupWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui::LockvaneSetupWidget)
{
    m_ui->setupUi(this);
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    // The cast gives null both for a missing profile and for one of another type, so the fallback
    // below covers the two cases.
    m_profile = login->getProfile().dynamicCast<model::BackupProfileModel>();
    // The controller prepares the vault; without one the page still works on
    // a profile of its own, so that nothing it is told goes nowhere.
    if (m_profile.isNull()) {
        m_profile.reset(new model::BackupProfileModel);
        m_profile->setEncrypted(true);
        m_profile->setProfileName(QStringLiteral("My Vault"));
    }
    initGraphic();
    initConnect();
    // This first call emits signal_languageChanged before anyone outside can be connected; owners
    // have to set their own first texts.
    slot_localize();
}

LockvaneSetupWidget::~LockvaneSetupWidget() = default;

void LockvaneSetupWidget::initGraphic()
{
    m_language = new SelectLanguage(this);
    // The form gets the same profile object, so what it writes is seen here without copying. The
    // false keeps the name row shown.
    m_passwordForm = new PasswordHintWidget(m_profile, false, this);
    // With a layout of another kind the cast gives null and the spacing stays as it is.
    if (auto* grid = qobject_cast<QGridLayout*>(m_passwordForm->layout()))
        grid->setVerticalSpacing(5);
    // No parent is passed; m_eula owns the dialog, which is kept for the page's whole life and
    // shown again at each click on the link.
    m_eula.reset(new EulaDialog(QStringLiteral("QT_BACKUP_TRV_LICENSE_AGREEMENT"), false, QString(),
                                QStringLiteral("QT_SYNC_LICENCE_PLEASE_READ")));
    m_required = new QLabel(this);
    m_required->setObjectName(QStringLiteral("requiredElements"));
    m_required->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_ui->selectLangWidget->layout()->addWidget(m_language);
    m_ui->passwordWidget->layout()->addWidget(m_passwordForm);
    m_ui->passwordWidget->layout()->addWidget(m_required);

    const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
    // Without a profile manager the box stays visible, but slot_installManagerChecked then has
    // nowhere to record the answer.
    if (!manager.isNull() && manager->isInstalled())
        m_ui->checkInstall->hide();

    // Agrees with the initial m_lastVerdict of false: the button stays off until the form has
    // reported valid input.
    m_ui->createBtn->setEnabled(false);
    m_ui->errorTxt->hide();
}

void LockvaneSetupWidget::initConnect()
{
    // The signal is overloaded, so the int version has to be named for the connect to compile.
    connect(m_language, qOverload<int>(&SelectLanguage::signal_languageChanged), this,
            &LockvaneSetupWidget::slot_setNewlanguage);
    connect(m_ui->eulaLink, &QPushButton::clicked, this, &LockvaneSetupWidget::slot_showEula);
    // clicked() follows the user's clicks, not setChecked(); code that ticks the box itself would
    // not update the button.
    connect(m_ui->acceptEulaCheck, &QCheckBox::clicked, this, &LockvaneSetupWidget::slot_acceptEulaCheck_clicked);
    connect(m_passwordForm, &PasswordHintWidget::signal_checkError, this, &LockvaneSetupWidget::slot_checkError);
    connect(m_passwordForm, &PasswordHintWidget::signal_validateForm, this,
            &LockvaneSetupWidget::slot_validateForm);
    connect(m_ui->createBtn, &QPushButton::clicked, this, &LockvaneSetupWidget::slot_createVault);
    connect(m_ui->checkInstall, &QCheckBox::clicked, this, &LockvaneSetupWidget::slot_installManagerChecked);
    connect(m_passwordForm, &PasswordHintWidget::signal_displayRemindPwdMsg, this,
            &LockvaneSetupWidget::slot_displayRemindPwdMsg);
}

// Sets every text of the page and runs again after each change of language. The signal comes last,
// so listeners find the page and its child widgets already translated.
void LockvaneSetupWidget::slot_localize()
{
    m_ui->acceptEulaCheck->setText(setupText("QT_BACKUP_BCKP_EULA_ACCEPT"));
    m_ui->eulaLink->setText(setupText("QT_SYNC_SETUP_STEP2"));
    m_ui->createBtn->setText(setupText("QT_SYNC_IHM_DIALOG_OK"));
    m_ui->checkInstall->setText(setupText("QT_QJ_QJMANAGER_INSTALL_SPEACH"));
    // The html wrapper makes Qt treat the tip as rich text, which wraps long lines.
    m_ui->checkInstall->setToolTip(QStringLiteral("<html>") + setupText("QT_QJ_MANAGER_TOOLTIP") +
                                   QStringLiteral("</html>"));
    m_ui->createLbl->setText(setupText("QT_QJ_CREATE_VAULT"));
    m_required->setText(QStringLiteral("* ") + setupText("QT_SYNC_FIELDS_ARE_REQUIRED"));
    m_ui->passwordRuleLbl->setText(setupText("QT_QJ_PWD_REQUIREMENTS"));
    m_ui->setupTopLabel->setText(setupText("QT_QJ_INTRO"));

    if (AppActionController::getInstance()->getLanguage() == QLatin1String("AR")) {
        QFont header;
        header.setItalic(true);
        header.setPointSize(13);
        m_ui->setupTopLabel->setFont(header);
        QFont small;
        small.setPointSize(8);
        m_required->setFont(small);
        m_ui->passwordRuleLbl->setFont(small);
    }

    m_language->slot_localize();
    m_passwordForm->slot_localize(true);
    m_eula->slot_localize();
    emit signal_languageChanged();
}

// The controller's language has to change first, because all translations that follow are made in
// it. The code is also stored as the new vault's language.
void LockvaneSetupWidget::slot_setNewlanguage(int language)
{
    const QString code = core::LanguageUtils::langueToString(static_cast<core::ELanguageDef>(language));
    AppActionController::getInstance()->setLanguage(code);
    m_profile->setProfileLanguageBackup(code);
    // Judging the form again makes it send its message anew, after the switch of language.
    m_passwordForm->retreiveModel();
    slot_localize();
}

// The one place that applies both conditions. A valid form with the box unticked leaves the button
// off; ticking it then comes back here with the stored verdict and turns it on.
void LockvaneSetupWidget::slot_validateForm(bool valid)
{
    m_lastVerdict = valid;
    m_ui->createBtn->setEnabled(valid && m_ui->acceptEulaCheck->isChecked());
}

void LockvaneSetupWidget::slot_acceptEulaCheck_clicked()
{
    slot_validateForm(m_lastVerdict);
}

// Takes the height back to two lines, since a data folder message may have left three. An empty
// message hides the line.
void LockvaneSetupWidget::slot_checkError(const QString& message)
{
    setErrorLines(2);
    if (!message.isEmpty())
        m_ui->errorTxt->setText(message);
    m_ui->errorTxt->setVisible(!message.isEmpty());
}

// Only records the wish with the manager; nothing is installed here.
void LockvaneSetupWidget::slot_installManagerChecked(bool checked)
{
    const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
    if (!manager.isNull())
        manager->setInstallAsked(checked);
}

// The form sends this signal each time its passwords pass, so a lasting connection would bring the
// reminder back again and again.
void LockvaneSetupWidget::slot_displayRemindPwdMsg()
{
    // At most once per page, whatever the dialog's answer.
    disconnect(m_passwordForm, &PasswordHintWidget::signal_displayRemindPwdMsg, this,
               &LockvaneSetupWidget::slot_displayRemindPwdMsg);
    // exec() runs a nested event loop in which the form could signal again, so the disconnect has
    // to come before it.
    MessageDialog dialog;
    dialog.setTypeTitleMessage(QxWindow::Warning);
    dialog.setOKCancelButton(QxWindow::OkButton);
    dialog.setInfo(QStringLiteral("XW_REMIND_PWD"), true);
    dialog.exec();
}

// The dialog's answer is not used: reading the agreement does not tick the box.
void LockvaneSetupWidget::slot_showEula()
{
    m_eula->exec();
}

void LockvaneSetupWidget::slot_createVault()
{
    // The fields as they stand now are what the vault would get: input
    // changed since the last pause is judged before anything is sent.
    if (!m_passwordForm->retreiveModel()) {
        m_ui->createBtn->setEnabled(false);
        return;
    }
    // Tested here as well, so that the signal does not depend on the button's state being up to
    // date.
    if (!m_ui->acceptEulaCheck->isChecked())
        return;
    emit signal_createVault();
}

// Codes are read as decimal text: 65761 gives the disk-full key, while an empty or non-numeric
// code fails the conversion and gets the general one.
QString LockvaneSetupWidget::creationMessageKey(const QString& code)
{
    bool number = false;
    const int value = code.toInt(&number);
    if (number && value == 65719)
        return QStringLiteral("QT_QJ_PROFILE_CREATE_ERROR");
    if (number && value == 65761)
        return QStringLiteral("QT_BACKUP_BCKP_PROFILE_DISK_FULL");
    if (number && value == 65737)
        return QStringLiteral("QT_SYNC_ERROR_PROFILE_NOT_CREATED");
    return QStringLiteral("QT_BACKUP_BCKP_PROFILE_CREATE_FAILED");
}

QString LockvaneSetupWidget::dataFolderStatement(int cause, QString folder)
{
    // The error line holds the statement and the folder, not the advice,
    // with a long folder shortened in its middle.
    const int keep = 36;
    // Keeps 17 characters, one ellipsis and 18 characters, 36 in all. A folder of 50 characters
    // loses 15 from its middle; one of exactly 36 stays whole.
    if (folder.size() > keep)
        folder = folder.left(keep / 2 - 1) + QChar(0x2026) + folder.right(keep / 2);
    const QStringList lines =
        core::DataFolderCheck::message(core::DataFolderCheck::Cause(cause), folder).split(QLatin1String("\r\n"));
    // mid() takes what there is, so a message of a single line does no harm.
    return QStringList(lines.mid(0, 2)).join(QLatin1Char('\n'));
}

QString LockvaneSetupWidget::creationMessage(const QString& code, bool* namesFolder)
{
    // Cleared first, so the caller's flag is defined on every return.
    if (namesFolder != nullptr)
        *namesFolder = false;
    bool number = false;
    // A vault the engine could not make: when the data folder is the
    // reason, it is named with its cause.
    const QString install = core::InstallPathSingleton::getInstallPath();
    // toInt runs before number is read, as && works from left to right. The folder is examined
    // only for this code and a known install path.
    if (code.toInt(&number) == 65737 && number && !install.isEmpty()) {
        const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
        QString folder;
        const core::DataFolderCheck::Cause cause = core::DataFolderCheck::checkDataFolder(
            install, edition.isNull() ? QString() : edition->getDataFolderName(), &folder);
        // A folder found usable is not the reason, and the code's ordinary text below is used.
        if (cause != core::DataFolderCheck::Usable) {
            if (namesFolder != nullptr)
                *namesFolder = true;
            return dataFolderStatement(cause, folder);
        }
    }
    return AppActionController::translate(creationMessageKey(code));
}

void LockvaneSetupWidget::setErrorLines(int lines)
{
    // With a line spacing of 15, two lines need 34 and get the minimum of 40, while three need 49.
    const int height = qMax(kErrorLineHeight, lines * m_ui->errorTxt->fontMetrics().lineSpacing() + 4);
    m_ui->errorTxt->setMinimumHeight(height);
    m_ui->errorTxt->setMaximumHeight(height);
}

void LockvaneSetupWidget::slot_displayProfileCreationMessage(qx::core::RequestResult result)
{
    bool namesFolder = false;
    const QString text = creationMessage(result.getCode(), &namesFolder);
    // A data folder's message names the folder: a third line.
    showErrorText(text, namesFolder ? 3 : 2);
}

void LockvaneSetupWidget::showErrorText(const QString& text, int lines)
{
    setErrorLines(lines);
    m_ui->errorTxt->setText(text);
    m_ui->errorTxt->show();
}

} // namespace view
} // namespace qx
