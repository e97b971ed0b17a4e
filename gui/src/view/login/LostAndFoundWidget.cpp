/*
 * Ties the form of an owner's card to one LostAndFoundModel shared with the action controller.
 * Load and save hand that model over, and the answer comes back as a bare success flag, so the
 * texts themselves travel through the model. setModel carries the fields into it just before a
 * save, and a successful load carries them back. Without a controller, both requests take the
 * failure path at once.
 */
#include "view/login/LostAndFoundWidget.h"

#include "branding/BrandingSingleton.h"
#include "branding/IBranding.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/IActionController.h"
#include "model/LostAndFoundModel.h"
#include "ui_LostAndFoundWidget.h"
#include "view/TextType.h"

#include <QCloseEvent>

namespace qx {
namespace view {

using core::AppActionController;

// A null controller is accepted here and kept: the load and save handlers test for it before they
// use it.
LostAndFoundWidget::LostAndFoundWidget(QWidget* parent)
    : LostAndFoundWidget(parent, core::ActionControllerLazyFactory::getActionController(0))
{
}

LostAndFoundWidget::LostAndFoundWidget(QWidget* parent, QSharedPointer<core::IActionController> actions)
    : QxWindow(parent, true, false, NoButton, false), m_ui(new Ui::LostAndFoundWidget), m_content(new QWidget),
      m_data(new model::LostAndFoundModel), m_actions(std::move(actions))
{
    setOKCancelButton(NoButton);
    m_ui->setupUi(m_content.data());
    setWidget(m_content, false);
    // Hidden explicitly before the window is first shown, so showing the card does not bring the
    // error line up with its siblings.
    m_ui->errorLabel->hide();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        m_ui->errorLabel->setStyleSheet(edition->getTextColor(TEXT_ALERT));
    // setupUi was given the plain content widget, which has no slots of these names, so Qt's
    // connection by name finds nothing in spite of the on_..._clicked spelling. Without this
    // connect the save button would do nothing.
    connect(m_ui->saveButton, &QPushButton::clicked, this, &LostAndFoundWidget::on_saveButton_clicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    // The fields exist only once setupUi has run. textEdited reports the user's typing and not
    // setText, so filling the fields after a load does not pass through here.
    for (QLineEdit* field : m_content->findChildren<QLineEdit*>())
        connect(field, &QLineEdit::textEdited, m_ui->errorLabel, &QWidget::hide);
    // QPlainTextEdit has no signal for user edits alone: this one also fires when a load fills the
    // reward box.
    connect(m_ui->reward, &QPlainTextEdit::textChanged, m_ui->errorLabel, &QWidget::hide);
    // This first run emits signal_languageChanged before an owner can have connected to it.
    slot_localize();
}

LostAndFoundWidget::~LostAndFoundWidget() = default;

void LostAndFoundWidget::slot_localize()
{
    // Pairs each label with its text key; a label added to the form needs a row here to be
    // translated. The error line gets its text even while hidden.
    const struct {
        QLabel* label;
        const char* key;
    } labels[] = {{m_ui->firstNameLabel, "QT_SYNC_IHM_CONTACT_FIRST"},
                  {m_ui->lastNameLabel, "QT_SYNC_IHM_CONTACT_LAST"},
                  {m_ui->streetLabel, "QT_SYNC_IHM_CONTACT_STREET"},
                  {m_ui->zipCodeLabel, "QT_SYNC_IHM_CONTACT_ZIP"},
                  {m_ui->cityLabel, "QT_SYNC_IHM_CONTACT_CITY"},
                  {m_ui->emailLabel, "QT_SYNC_IHM_CONTACT_EMAIL"},
                  {m_ui->phoneLabel, "QT_SYNC_IHM_CONTACT_PHONE"},
                  {m_ui->stateLabel, "QT_SYNC_IHM_CONTACT_STATE"},
                  {m_ui->countryLabel, "QT_SYNC_IHM_CONTACT_COUNTRY"},
                  {m_ui->labelLostAndFound, "QT_SYNC_IHM_LOSTANDOUND_DESCRIPTION"},
                  {m_ui->errorLabel, "QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED"}};
    for (const auto& entry : labels)
        entry.label->setText(AppActionController::translate(QLatin1String(entry.key)));
    m_ui->reward->setPlaceholderText(
        AppActionController::translate(QStringLiteral("QT_SYNC_IHM_LOSTANDOUND_MOREINFO")));
    m_ui->saveButton->setText(AppActionController::translate(QStringLiteral("QT_SYNC_MENU_FILE_SAVE")));
    m_ui->cancelButton->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL")));
    slot_localizeQX();
    emit signal_languageChanged();
}

void LostAndFoundWidget::setModel()
{
    // Empty fields are copied too, so a text the user cleared replaces the earlier value in the
    // model.
    m_data->setFirstName(m_ui->firstName->text());
    m_data->setLastName(m_ui->lastName->text());
    m_data->setStreet(m_ui->street->text());
    m_data->setZipCode(m_ui->zipCode->text());
    m_data->setCity(m_ui->city->text());
    m_data->setEmail(m_ui->email->text());
    m_data->setPhoneNumbers(m_ui->phoneNumbers->text());
    m_data->setState(m_ui->state->text());
    m_data->setCountry(m_ui->country->text());
    m_data->setReward(m_ui->reward->toPlainText());
}

void LostAndFoundWidget::on_loadButton_clicked()
{
    showError(false);
    if (m_actions.isNull()) {
        slot_lostAndFoundLoaded(false);
        return;
    }
    m_actions->loadLostAndFound(m_data);
}

void LostAndFoundWidget::slot_lostAndFoundLoaded(bool done)
{
    if (!done) {
        showError(true);
        return;
    }
    m_ui->firstName->setText(m_data->getFirstName());
    m_ui->lastName->setText(m_data->getLastName());
    m_ui->street->setText(m_data->getStreet());
    m_ui->zipCode->setText(m_data->getZipCode());
    m_ui->city->setText(m_data->getCity());
    m_ui->email->setText(m_data->getEmail());
    m_ui->phoneNumbers->setText(m_data->getPhoneNumbers());
    m_ui->state->setText(m_data->getState());
    m_ui->country->setText(m_data->getCountry());
    m_ui->reward->setPlainText(m_data->getReward());
    showError(false);
}

void LostAndFoundWidget::on_saveButton_clicked()
{
    showError(false);
    setModel();
    // The overlay goes up before the request, so that a failure reported directly below, or an
    // answer arriving during the call, finds it there to take down.
    slot_showPleaseWait(false);
    if (m_actions.isNull()) {
        slot_lostAndFoundSaved(false);
        return;
    }
    m_actions->saveLostAndFound(m_data);
}

void LostAndFoundWidget::slot_lostAndFoundSaved(bool done)
{
    slot_hidePleaseWait();
    if (done) {
        // close() ends a modal run Rejected after a successful save as well, so the dialog result
        // does not tell a save from a cancel.
        close();
        return;
    }
    // Nothing was stored: the card stays with what was typed.
    showError(true);
}

void LostAndFoundWidget::showError(bool shown)
{
    m_ui->errorLabel->setVisible(shown);
}

void LostAndFoundWidget::closeEvent(QCloseEvent* event)
{
    // A plain close (no signal_windowClosed): it ends a modal run Rejected.
    QDialog::closeEvent(event);
}

} // namespace view
} // namespace qx
