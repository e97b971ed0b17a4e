// The settings panel's mail tab: the mail program and the kinds of its items
// that are backed up, mirrored from and into the process-wide mail options.
#include "view/settings/AdvancedSettingsWidget.h"

#include "ui_AdvancedSettingsWidget.h"

#include "core/AppActionController.h"

namespace qx {
namespace view {

// Carries the choice of mail program and item kinds between the tab's controls and the shared mail
// options model, in both directions. A click ends in slot_changeMailer or slot_changeSources,
// which recognise the control by its object name and write to the model. The way back is
// updateInterface, which sets the program buttons and then calls setItemTypes for the item boxes.
// slot_setMailOptions wraps that way back in a disconnect and a reconnect, so that showing the
// model's state is not taken for an edit. Functions that need the model return early when the
// panel has none.
typedef std::initializer_list<QAbstractButton*> Buttons;

namespace {

// Whether the automatic choice of a mail program was made in this process.
bool lOneShot = false;

// These strings are compared with what the model reports and are handed back to it as the
// selection, so they must keep the model's spelling. An empty string stands for no mail program.
const char* const kOutlook = "outlook";
const char* const kExpress = "outlook_express";
const char* const kWindowsMail = "windows_mail";

} // namespace

void AdvancedSettingsWidget::resetMailerChoiceForTesting()
{
    lOneShot = false;
}

void AdvancedSettingsWidget::mailerConnect()
{
    connectMailer(true);
}

void AdvancedSettingsWidget::mailerDisconnect()
{
    connectMailer(false);
}

// Connecting does not check for existing connections: a second call with true, without a
// disconnect between, would make each slot run twice per event.
void AdvancedSettingsWidget::connectMailer(bool on)
{
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    // The text button and the icon button of a choice lead to the same slot. The clicked signal is
    // not emitted by setChecked, so refreshing these buttons from code does not reach
    // slot_changeMailer.
    for (QAbstractButton* button :
         Buttons{ui.outlookButton, ui.outlookIconButton, ui.expressButton, ui.expresIconButton,
                 ui.windowButton, ui.windowIconButton, ui.noMailerButton, ui.noMailerIconButton}) {
        if (on)
            connect(button, &QAbstractButton::clicked, this, &AdvancedSettingsWidget::slot_changeMailer);
        else
            disconnect(button, &QAbstractButton::clicked, this, &AdvancedSettingsWidget::slot_changeMailer);
    }
    // Unlike clicked, stateChanged is also emitted when code changes a box, which is why a refresh
    // from the model has to cut these connections first.
    for (QCheckBox* box :
         std::initializer_list<QCheckBox*>{ui.mail_checkBox, ui.calendar_checkBox, ui.contact_checkBox,
                                           ui.note_checkBox, ui.task_checkBox, ui.post_checkBox}) {
        if (on)
            connect(box, &QCheckBox::stateChanged, this, &AdvancedSettingsWidget::slot_changeSources);
        else
            disconnect(box, &QCheckBox::stateChanged, this, &AdvancedSettingsWidget::slot_changeSources);
    }
}

// The argument saying what changed is ignored and the whole tab is read again from the model. The
// controls are connected on return, even if they were not before the call.
void AdvancedSettingsWidget::slot_setMailOptions(qx::model::SMOM_changed_t)
{
    if (mailOptionsModel_.isNull())
        return;
    mailerDisconnect();
    updateInterface(mailOptionsModel_->getSelectedSource());
    mailerConnect();
}

// Leaves the connections alone; a caller that wants no write-back cuts them beforehand. A source
// that matches no branch leaves the buttons as they were, but the separator is shown and the item
// kinds are still refreshed.
void AdvancedSettingsWidget::updateInterface(const QString& source)
{
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    ui.separatorwidget->show();
    if (source == kOutlook) {
        ui.outlookButton->setChecked(true);
        ui.outlookIconButton->setChecked(true);
        for (QAbstractButton* other :
             Buttons{ui.expresIconButton, ui.windowIconButton, ui.noMailerIconButton})
            other->setChecked(false);
    } else if (source == kExpress) {
        ui.expressButton->setChecked(true);
        ui.expresIconButton->setChecked(true);
        for (QAbstractButton* other :
             Buttons{ui.outlookIconButton, ui.windowIconButton, ui.noMailerIconButton})
            other->setChecked(false);
    } else if (source == kWindowsMail) {
        ui.windowButton->setChecked(true);
        ui.windowIconButton->setChecked(true);
        for (QAbstractButton* other :
             Buttons{ui.outlookIconButton, ui.expresIconButton, ui.noMailerIconButton})
            other->setChecked(false);
    } else if (source.isEmpty()) {
        ui.noMailerIconButton->setChecked(true);
        ui.noMailerButton->setChecked(true);
        for (QAbstractButton* other : Buttons{ui.windowIconButton, ui.outlookIconButton, ui.expresIconButton})
            other->setChecked(false);
        ui.separatorwidget->hide();
    }
    setItemTypes();
}

// What the model supports decides which kinds are visible, and what it is set to sync decides the
// ticks. A hidden kind still gets its tick from the model.
void AdvancedSettingsWidget::setItemTypes()
{
    if (mailOptionsModel_.isNull())
        return;
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    const model::SyncMailOptionsModel& mail = *mailOptionsModel_;
    ui.mailWidget->setVisible(mail.isMailSupported());
    ui.calendarWidget->setVisible(mail.isCalendarSupported());
    ui.contactWidget->setVisible(mail.isContactSupported());
    ui.noteWidget->setVisible(mail.isNoteSupported());
    ui.taskWidget->setVisible(mail.isTaskSupported());
    ui.postWidget->setVisible(mail.isPostSupported());
    ui.mail_checkBox->setChecked(mail.isMailToSync());
    ui.calendar_checkBox->setChecked(mail.isCalendarToSync());
    ui.contact_checkBox->setChecked(mail.isContactToSync());
    ui.note_checkBox->setChecked(mail.isNoteToSync());
    ui.task_checkBox->setChecked(mail.isTaskToSync());
    ui.post_checkBox->setChecked(mail.isPostToSync());
}

void AdvancedSettingsWidget::slot_changeMailer()
{
    if (mailOptionsModel_.isNull() || sender() == nullptr)
        return;
    // Renaming one of these buttons in the form would make its clicks fall through the chain
    // without any effect.
    const QString name = sender()->objectName();
    if (name == "outlookButton" || name == "outlookIconButton")
        mailOptionsModel_->setSelectedSource(kOutlook);
    else if (name == "expressButton" || name == "expresIconButton")
        mailOptionsModel_->setSelectedSource(kExpress);
    else if (name == "windowButton" || name == "windowIconButton")
        mailOptionsModel_->setSelectedSource(kWindowsMail);
    else if (name == "noMailerButton" || name == "noMailerIconButton")
        mailOptionsModel_->setSelectedSource(QString());
}

void AdvancedSettingsWidget::slot_changeSources(int)
{
    // Outside a signal delivery sender() is null, the cast then gives null as well, and nothing is
    // written.
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (mailOptionsModel_.isNull() || box == nullptr)
        return;
    const QString name = box->objectName();
    const bool on = box->isChecked();
    model::SyncMailOptionsModel& mail = *mailOptionsModel_;
    if (name == "mail_checkBox")
        mail.syncMail(on);
    else if (name == "calendar_checkBox")
        mail.syncCalendar(on);
    else if (name == "contact_checkBox")
        mail.syncContact(on);
    else if (name == "note_checkBox")
        mail.syncNote(on);
    else if (name == "task_checkBox")
        mail.syncTask(on);
    else if (name == "post_checkBox")
        mail.syncPost(on);
}

void AdvancedSettingsWidget::slot_initializeMailer()
{
    if (mailOptionsModel_.isNull())
        return;
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    if (!lOneShot) {
        const QStringList found = mailOptionsModel_->getAvailableSource();
        // The flag is set only when a program was found. With an empty result the next call
        // searches again.
        if (!found.isEmpty())
            lOneShot = true;
        ui.outlookwidget->setEnabled(found.contains(kOutlook));
        ui.expressOutlookwidget->setEnabled(found.contains(kExpress));
        ui.windowMailwidget->setEnabled(found.contains(kWindowsMail));
        QString chosen;
        // The order of this list is the preference, not the order in which the programs were
        // found: with windows_mail and outlook_express available, outlook_express is chosen. With
        // none available, chosen stays empty and the model is set to no mail program.
        for (const char* source : {kOutlook, kExpress, kWindowsMail}) {
            if (found.contains(source)) {
                chosen = source;
                break;
            }
        }
        mailOptionsModel_->setSelectedSource(chosen);
    }
    updateInterface(mailOptionsModel_->getSelectedSource());
}

// Freezes the current choice. With outlook_express selected, its two buttons are checked and stay
// usable, while those of the other two programs and of no mailer are disabled. With an empty
// selection this function disables nothing.
void AdvancedSettingsWidget::disableMailerSelection()
{
    if (mailOptionsModel_.isNull())
        return;
    Ui::AdvancedSettingsWidget& ui = *uiForm_;
    const QString source = mailOptionsModel_->getSelectedSource();
    struct Program {
        const char* source;
        QAbstractButton* radio;
        QAbstractButton* icon;
    };
    const Program programs[] = {{kOutlook, ui.outlookButton, ui.outlookIconButton},
                                {kExpress, ui.expressButton, ui.expresIconButton},
                                {kWindowsMail, ui.windowButton, ui.windowIconButton}};
    if (source.isEmpty()) {
        for (const Program& program : programs) {
            program.radio->setChecked(false);
            program.icon->setChecked(false);
        }
        ui.noMailerIconButton->setChecked(true);
        ui.noMailerButton->setChecked(true);
    } else if (source == kOutlook || source == kExpress || source == kWindowsMail) {
        for (const Program& program : programs) {
            const bool chosen = source == program.source;
            if (chosen) {
                program.radio->setChecked(true);
                program.icon->setChecked(true);
            } else {
                program.radio->setEnabled(false);
                program.icon->setEnabled(false);
            }
        }
        ui.noMailerIconButton->setEnabled(false);
        ui.noMailerButton->setEnabled(false);
    }
    const QString fixed =
        "<html>" + core::AppActionController::translate("QT_MAIL_NOT_MODIFIABLE_TOOLTIP") + "</html>";
    // isEnabled is also false when a parent widget is disabled, so the tooltip depends on the
    // effective state, not only on the calls above.
    if (!ui.noMailerButton->isEnabled()) {
        ui.noMailerButton->setToolTip(fixed);
        ui.noMailerIconButton->setToolTip(fixed);
    }
    for (QAbstractButton* radio : Buttons{ui.windowButton, ui.outlookButton, ui.expressButton})
        if (!radio->isEnabled())
            radio->setToolTip(fixed);
}

} // namespace view
} // namespace qx
