/*
 * Shows a spinner made by the progress window's own SyncLogWidget::makeSpinner and passes start
 * and stop on to it; the waiting text is set by slot_localize, which the constructor leaves to its
 * owner.
 */
#include "view/tray/PreSyncAnimWidget.h"

#include "core/AppActionController.h"
#include "ui_PreSyncAnimWidget.h"
#include "view/frame/ProgressAnimWidget.h"
#include "view/tray/SyncLogWidget.h"

namespace qx {
namespace view {

PreSyncAnimWidget::PreSyncAnimWidget(QWidget* parent) : QWidget(parent), ui_(new Ui::PreSyncAnimWidget)
{
    ui_->setupUi(this);
    spinner_ = SyncLogWidget::makeSpinner(ui_->animatedBox);
    spinner_->setFixedSize(75, 75);
    spinner_->move(16, 16);
}

// Defined here, where Ui::PreSyncAnimWidget is complete, as the unique_ptr needs to delete it.
PreSyncAnimWidget::~PreSyncAnimWidget() = default;

void PreSyncAnimWidget::start()
{
    spinner_->start();
}

void PreSyncAnimWidget::stop()
{
    spinner_->stop();
}

void PreSyncAnimWidget::slot_localize()
{
    ui_->waitLabel->setText(core::AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PLEASE_WAIT_GENERAL")));
}

} // namespace view
} // namespace qx
