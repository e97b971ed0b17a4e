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
    connect(ui_->confirmDeleteCheckBox, &QCheckBox::clicked, this,
            &DeleteProfileWidget::slot_confirmCheckBoxClicked);
    slot_localize();
}

DeleteProfileWidget::~DeleteProfileWidget() = default;

void DeleteProfileWidget::translateDeleteDialog()
{
    ui_->confirmDeleteCheckBox->hide();
    ui_->questionDeleteLabel->setText(AppActionController::translate(QStringLiteral("QT_SYNC_INIT_CONFIRMATION")));
}

void DeleteProfileWidget::slot_confirmCheckBoxClicked()
{
    activateOkButton(ui_->confirmDeleteCheckBox->isChecked());
}

void DeleteProfileWidget::slot_localize()
{
    ui_->questionDeleteLabel->setText(AppActionController::translate(QStringLiteral("QT_SYNC_INIT_QUESTION")));
    ui_->confirmDeleteCheckBox->setText(AppActionController::translate(QStringLiteral("QT_SYNC_MESSAGE_READED")));
}

void DeleteProfileWidget::closeEvent(QCloseEvent* event)
{
    // A close is a Cancel: the running exec() ends Rejected.
    event->accept();
    reject();
}

} // namespace view
} // namespace qx
