/*
 * Builds the tutorial page from its form, passes the button's click and the box's toggles on as
 * the widget's own signals, and fills in the translated texts. The constructor sets no text, so
 * slot_localize has to run before the page is shown and again after a change of language.
 */
#include "view/vault/TutorialWidget.h"

#include "core/AppActionController.h"
#include "ui_TutorialWidget.h"

namespace qx {
namespace view {

using core::AppActionController;

TutorialWidget::TutorialWidget(bool notShowAgain, QWidget* parent)
    : QWidget(parent), ui_(new Ui::TutorialWidget)
{
    ui_->setupUi(this);
    connect(ui_->addfilesButton, &QPushButton::clicked, this, &TutorialWidget::signal_addFilesClicked);
    connect(ui_->notShowCheckBox, &QCheckBox::toggled, this, &TutorialWidget::signal_notShowChanged);
    ui_->notShowCheckBox->setChecked(notShowAgain);
}

// Defined here, where the form class is complete, because the unique_ptr must be able to delete
// it.
TutorialWidget::~TutorialWidget() = default;

void TutorialWidget::slot_localize()
{
    ui_->tutorialTitleLabel->setText(
        AppActionController::translate(QStringLiteral("QT_QJ_4_WAYS_TO_ADD_TITLE")));
    ui_->firstBulletLabel1->setText(AppActionController::translate(QStringLiteral("QT_QJ_4_WAYS_TO_ADD_1")));
    ui_->secondBulletLabel->setText(AppActionController::translate(QStringLiteral("QT_QJ_4_WAYS_TO_ADD_2")));
    ui_->thirdBulletLabel->setText(AppActionController::translate(QStringLiteral("QT_QJ_4_WAYS_TO_ADD_3")));
    ui_->fourthBulletLabel1->setText(AppActionController::translate(QStringLiteral("QT_QJ_4_WAYS_TO_ADD_4")));
    ui_->addfilesButton->setText(AppActionController::translate(QStringLiteral("QT_QJ_ADDFILE_TXT")));
    ui_->notShowCheckBox->setText(
        AppActionController::translate(QStringLiteral("QT_SYNC_DO_NOT_SHOW_AGAIN")));
}

} // namespace view
} // namespace qx
