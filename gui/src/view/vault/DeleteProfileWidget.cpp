/*
 * Asks for confirmation in two runs of one dialog whose text changes in between. The form's check
 * box drives the frame's OK button, and both questions pass through fitQuestion, which moves the
 * box and sizes the frame to the text's height.
 */
#include "view/vault/DeleteProfileWidget.h"

#include "ui_DeleteProfileWidget.h"

#include "core/AppActionController.h"

#include <QCloseEvent>

namespace qx {
namespace view {

using core::AppActionController;

DeleteProfileWidget::DeleteProfileWidget(QSharedPointer<model::ProfileModel> /*profile*/, QWidget* parent)
    : QxWindow(parent, true, false, NoButton, false), ui_(new Ui::DeleteProfileWidget)
{
    setOKCancelButton(OkCancelButtons);
    QSharedPointer<QWidget> content(new QWidget);
    ui_->setupUi(content.data());
    setWidget(content, false);
    activateOkButton(false);
    translateButton(QStringLiteral("QT_SYNC_IHM_DIALOG_YES"), QStringLiteral("QT_SYNC_IHM_DIALOG_CANCEL"),
                    QString());
    // clicked is not emitted by setChecked, so ticking the box from code would leave OK as it is.
    connect(ui_->confirmDeleteCheckBox, &QCheckBox::clicked, this,
            &DeleteProfileWidget::slot_confirmCheckBoxClicked);
    slot_localize();
}

DeleteProfileWidget::~DeleteProfileWidget() = default;

void DeleteProfileWidget::translateDeleteDialog()
{
    ui_->confirmDeleteCheckBox->hide();
    ui_->questionDeleteLabel->setText(AppActionController::translate(QStringLiteral("QT_SYNC_INIT_CONFIRMATION")));
    fitQuestion();
}

void DeleteProfileWidget::fitQuestion()
{
    // The form's fixed places hold the English texts; a longer question (or
    // the edition's bolder font) pushes the box and the frame down.
    QLabel* question = ui_->questionDeleteLabel;
    question->ensurePolished();
    // The question gets at least 71 pixels and the box starts 19 below it: a text needing 90, in a
    // label at y 20, puts the box at y 129.
    const int needed = qMax(71, question->heightForWidth(question->width()));
    question->resize(question->width(), needed);
    ui_->confirmDeleteCheckBox->move(ui_->confirmDeleteCheckBox->x(), question->y() + needed + 19);
    const QSharedPointer<QWidget> content = widget();
    // The frame is resized only while hidden, as it is before exec() and between the two runs. A
    // box 20 high at y 129 has its bottom at 148, so the content becomes 163 high; 145 is the
    // least.
    if (!content.isNull() && !isVisible()) {
        content->resize(content->width(), qMax(145, ui_->confirmDeleteCheckBox->geometry().bottom() + 15));
        resizeMe();
    }
}

void DeleteProfileWidget::slot_confirmCheckBoxClicked()
{
    activateOkButton(ui_->confirmDeleteCheckBox->isChecked());
}

void DeleteProfileWidget::slot_localize()
{
    ui_->questionDeleteLabel->setText(AppActionController::translate(QStringLiteral("QT_SYNC_INIT_QUESTION")));
    ui_->confirmDeleteCheckBox->setText(AppActionController::translate(QStringLiteral("QT_SYNC_MESSAGE_READED")));
    fitQuestion();
}

void DeleteProfileWidget::closeEvent(QCloseEvent* event)
{
    // A close is a Cancel: the running exec() ends Rejected.
    event->accept();
    reject();
}

} // namespace view
} // namespace qx
