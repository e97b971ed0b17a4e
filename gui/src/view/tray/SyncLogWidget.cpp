/*
 * Takes the progress window from preparing through the run to its result, driven by signals of the
 * SyncStartModel it is given. A start signal clears the log and builds one bar per kind of item,
 * further signals scale and move the bars, the first item or the end of preparing swaps the
 * animation for the log, and the end signal shows the result and the finishing buttons. The
 * model's log type selects backup or restore wording throughout. Button clicks leave as signals
 * for the owner to act on; a restore on a full disk is the one run stopped directly from here.
 */
#include "view/tray/SyncLogWidget.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/IActionController.h"
#include "core/Tools.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncMailOptionsModel.h"
#include "ui_SyncLogWidget.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/ProgressAnimWidget.h"
#include "view/tray/PreSyncAnimWidget.h"
#include "view/tray/SyncLogView.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace qx {
namespace view {

namespace {

const char kComplete[] = "COMPLETE";
const char kInterrupted[] = "INTERRUPTED";

// Made without a parent: ConstructProgressLayout lists the bar in gridWidgets_ for deletion, and
// installing the grid gives it its parent.
QProgressBar* newBar(int maximumHeight)
{
    auto* bar = new QProgressBar;
    bar->setMaximumHeight(maximumHeight);
    bar->setTextVisible(true);
    return bar;
}

// 15 pixels, or the line height of the label's font when the edition's sheet
// makes it taller, so that no text is cut.
int labelHeight(QLabel* label)
{
    // Applies the style first, as the metrics could otherwise be those of a font that is about to
    // be replaced. A line height of 12 gives 15, one of 19 gives 19.
    label->ensurePolished();
    return qMax(15, label->fontMetrics().height());
}

} // namespace

// Shared with PreSyncAnimWidget, so both spinners look alike. The arrows come from the branding's
// resource path, which must end in a separator because the file name is appended as it is.
ProgressAnimWidget* SyncLogWidget::makeSpinner(QWidget* parent)
{
    return new ProgressAnimWidget(
        parent, QStringLiteral(":/res/images/progress_background.png"),
        branding::BrandingSingleton::getBranding()->getResourcePath() + QStringLiteral("progress_arrows.png"),
        QStringLiteral(":/res/images/prorgess_reflect.png"));
}

SyncLogWidget::SyncLogWidget(QSharedPointer<model::SyncStartModel> model, QWidget* parent)
    : AbstractSyncLogWidget(parent), ui_(new Ui::SyncLogWidget), model_(model)
{
    ui_->setupUi(this);
    view_ = new SyncLogView(ui_->syncViewFrame);
    ui_->syncViewFrame->layout()->addWidget(view_);
    preSync_ = new PreSyncAnimWidget(ui_->preSyncWidget);
    ui_->preSyncWidget->layout()->addWidget(preSync_);
    // While preparing, the animation stands in the middle of the window.
    ui_->verticalLayout_4->setStretchFactor(ui_->preSyncWidget, 1);
    spinner_ = makeSpinner(ui_->animatedSync);
    ui_->inRunButtonWidget->show();
    ui_->onFinishButtonWidget->hide();
    // Has no parent until a backup-line grid takes it in; until then this class has to delete it
    // itself.
    fileProgressLabel_ = new QLabel(translated("QT_BACKUP_BCKP_BACKUP_IN_PROGRESS"));
    fileProgressLabel_->setObjectName(QStringLiteral("backupFileProgressLabel"));
    // Zero stands for a backup or sync, as isRestore takes any other value for a restore. It must
    // be set before initialize below, which picks its texts by it.
    model_->setTypeLog(0);
    ui_->ErrorLabel->hide();
    ui_->preSyncWidget->show();
    preSync_->start();
    ui_->progressWidget->hide();
    view_->hide();
    ui_->progessTextWidget->hide();
    // The backup line does without the text row. The two label pointers are cleared along with the
    // widget, and the slots that use them test for null first.
    if (productLine() == branding::IBranding::PRODUCT_LINE_BACKUP) {
        ui_->verticalLayout_2->removeWidget(ui_->progessTextWidget);
        delete ui_->progessTextWidget;
        ui_->progessTextWidget = nullptr;
        ui_->progressLabel = nullptr;
        ui_->filesNumberLabel = nullptr;
    }
    controller_ = core::ActionControllerLazyFactory::getActionController(0);

    const QSharedPointer<model::SyncLogModel> log = model::ModelLazyFactory::getSyncLogModel();
    connect(log.data(), &model::SyncLogModel::signal_fistItemAdded, this, &SyncLogWidget::slot_animateMovie);
    connect(log.data(), &model::SyncLogModel::signal_diskFull, this, &SyncLogWidget::slot_diskFull);
    const model::SyncStartModel* progress = model_.data();
    connect(progress, &model::SyncStartModel::signal_syncStarted, this, &SyncLogWidget::slot_startSyncing);
    connect(progress, &model::SyncStartModel::signal_restoreStarted, this, &SyncLogWidget::slot_startRestore);
    connect(progress, &model::SyncStartModel::signal_syncMaxItemSetted, this, &SyncLogWidget::slot_rescaleProgress);
    connect(progress, &model::SyncStartModel::signal_syncProgressed, this, &SyncLogWidget::slot_refreshProgress);
    connect(progress, &model::SyncStartModel::signal_itemAdded, this, &SyncLogWidget::slot_showSyncLog);
    connect(progress, &model::SyncStartModel::signal_syncEnded, this, &SyncLogWidget::slot_endSyncing);
    connect(progress, &model::SyncStartModel::signal_preSyncEnded, this, &SyncLogWidget::slot_showSyncLog);
    // The same signal already runs slot_showSyncLog, connected earlier and so called first: the
    // log is in place by the time the window may go to the tray.
    connect(progress, &model::SyncStartModel::signal_itemAdded, this, &SyncLogWidget::slot_minimiseAfterFiveItems);
    connect(ui_->stopButton, &QPushButton::clicked, this, &SyncLogWidget::slot_stopAction);
    connect(ui_->trayButton, &QPushButton::clicked, this, &SyncLogWidget::slot_systemTray);
    connect(ui_->closeSetupButton, &QPushButton::clicked, this, &SyncLogWidget::slot_closeSetup);
    connect(ui_->openButton, &QPushButton::clicked, this, &SyncLogWidget::slot_launchApplication);
    connect(this, &AbstractSyncLogWidget::signal_languageChanged, preSync_, &PreSyncAnimWidget::slot_localize);
    connect(this, &AbstractSyncLogWidget::signal_languageChanged, log.data(), &model::SyncLogModel::slot_localize);

    initialize(0, false);
    // Comes after the connections, because the signal it emits gives preSync_ its first text and
    // also reaches the log model.
    slot_localize();
}

// The model is shared and can outlive this widget, so its signals are cut before the members go.
SyncLogWidget::~SyncLogWidget()
{
    model_->disconnect(this);
    ui_->stopButton->disconnect(this);
    ui_->trayButton->disconnect(this);
    ui_->closeSetupButton->disconnect(this);
    ui_->openButton->disconnect(this);
    // A label that was placed in a grid belongs to the frame and is deleted with it; one that
    // never was would leak.
    if (!fileProgressLabel_->parent())
        delete fileProgressLabel_;
}

QString SyncLogWidget::translated(const char* key) const
{
    return core::AppActionController::translate(QLatin1String(key));
}

int SyncLogWidget::productLine() const
{
    return branding::BrandingSingleton::getBranding()->getProductLine();
}

bool SyncLogWidget::isRestore() const
{
    return model_->getTypeLog() != 0;
}

bool SyncLogWidget::mailSourceSelected() const
{
    return !model::ModelLazyFactory::getSyncMailOptionsModel()->getSelectedSource().isEmpty();
}

// Null means that this run has no bar for the kind, or that the kind is unknown; callers skip the
// bar then.
QProgressBar* SyncLogWidget::barOf(model::SSEP_syncType_t kind) const
{
    switch (kind) {
    case model::SSEP_MAILER:
        return mailerBar_;
    case model::SSEP_FAVORITES:
        return favoritesBar_;
    case model::SSEP_FILES:
        return filesBar_;
    default:
        return nullptr;
    }
}

// Prepares for a new run by emptying the log and resetting whatever bars exist. The kind counts
// only with setKind; with false, as in the calls made here, the model keeps its log type and the
// texts follow that.
void SyncLogWidget::initialize(model::logType_t kind, bool setKind)
{
    if (setKind)
        model_->setTypeLog(kind);
    view_->initializeLog();
    ui_->onFinishButtonWidget->hide();
    for (QProgressBar* bar : {mailerBar_, favoritesBar_, filesBar_})
        if (bar)
            bar->reset();
    if (isRestore()) {
        fileProgressLabel_->setText(translated("QT_BACKUP_BCKP_RESTORE_PANEL_STATUS_RESTORING"));
        ui_->ErrorLabel->hide();
    } else {
        fileProgressLabel_->setText(translated("QT_BACKUP_BCKP_BACKUP_IN_PROGRESS"));
        // Placed after the general text so that it wins: with a mail source selected, the label
        // names the files beside the mail bar.
        if (mailSourceSelected())
            fileProgressLabel_->setText(translated("QT_ITEM_FILE"));
    }
}

// Builds titles in row 0 and bars in row 1 for the bits set in kinds. Outside the backup line the
// columns fill from the left: mail and files without favorites take columns 0 and 1. In the backup
// line files stand in column 0 and mail in column 1, though mail is handled first.
void SyncLogWidget::ConstructProgressLayout(int kinds)
{
    // A second start replaces the grid of the first.
    if (grid_) {
        grid_->removeWidget(fileProgressLabel_);
        // The old grid has to go before a new one is installed, because QWidget::setLayout refuses
        // a second layout. Deleting a layout leaves its widgets alive, hence the separate clean-up
        // below.
        delete grid_;
        grid_ = nullptr;
    }
    qDeleteAll(gridWidgets_);
    gridWidgets_.clear();
    // The bars were in gridWidgets_ and have just been deleted; barOf would otherwise hand out
    // dangling pointers for kinds absent from this run.
    mailerBar_ = favoritesBar_ = filesBar_ = nullptr;

    grid_ = new QGridLayout;
    grid_->setSizeConstraint(QLayout::SetMaximumSize);
    grid_->setVerticalSpacing(6);
    const bool backupLine = productLine() == branding::IBranding::PRODUCT_LINE_BACKUP;
    const auto label = [this](const QString& text) {
        auto* made = new QLabel(text);
        made->setMaximumHeight(labelHeight(made));
        gridWidgets_.append(made);
        return made;
    };
    int column = 0;
    if (kinds & model::SSEP_MAILER) {
        mailerBar_ = newBar(backupLine ? 16 : 14);
        gridWidgets_.append(mailerBar_);
        QLabel* title = label(translated("QT_ITEM_MAIL"));
        if (backupLine) {
            // The backup line titles the bar with the selected mail source in place of the general
            // word for mail.
            title->setText(core::AppActionController::translate(model::SyncMailOptionsModel::getSourceTag(
                model::ModelLazyFactory::getSyncMailOptionsModel()->getSelectedSource())));
            title->setObjectName(QStringLiteral("mailerProgressTitle"));
            grid_->addWidget(title, 0, 1);
            grid_->addWidget(mailerBar_, 1, 1);
            column = 2;
        } else {
            grid_->addWidget(title, 0, 0);
            grid_->addWidget(mailerBar_, 1, 0);
            column = 1;
        }
    }
    if (kinds & model::SSEP_FAVORITES) {
        favoritesBar_ = newBar(14);
        gridWidgets_.append(favoritesBar_);
        grid_->addWidget(label(translated("QT_ITEM_BOOKMARK")), 0, column);
        grid_->addWidget(favoritesBar_, 1, column);
        ++column;
    }
    if (kinds & model::SSEP_FILES) {
        if (backupLine) {
            filesBar_ = newBar(16);
            fileProgressLabel_->setMaximumHeight(labelHeight(fileProgressLabel_));
            // This label is left out of gridWidgets_ on purpose of reuse: it survives a rebuild
            // and later carries the result text.
            grid_->addWidget(fileProgressLabel_, 0, 0);
            grid_->addWidget(filesBar_, 1, 0);
        } else {
            filesBar_ = newBar(14);
            grid_->addWidget(label(translated("QT_ITEM_FILE")), 0, column);
            grid_->addWidget(filesBar_, 1, column);
        }
        gridWidgets_.append(filesBar_);
    }
    // Installing the grid makes the frame the parent of the bars and labels, which had none until
    // now.
    ui_->frameLayout->setLayout(grid_);
}

void SyncLogWidget::slot_startSyncing(int kinds)
{
    // With no kinds there is nothing to build, so the log, the bars and the spinner stay as they
    // are.
    if (kinds != 0) {
        initialize(0, false);
        spinner_->start();
        ConstructProgressLayout(kinds);
    }
    if (productLine() == branding::IBranding::PRODUCT_LINE_SYNC && ui_->progessTextWidget)
        ui_->progessTextWidget->show();
}

// Reacts to number 0 alone and shows a single files bar. As initialize leaves the log type
// untouched, the restoring text appears only if the model was set to restore beforehand.
void SyncLogWidget::slot_startRestore(int number)
{
    if (number != 0)
        return;
    initialize(0, false);
    spinner_->start();
    ConstructProgressLayout(model::SSEP_FILES);
}

void SyncLogWidget::slot_rescaleProgress(int max, model::SSEP_syncType_t kind)
{
    if (QProgressBar* bar = barOf(kind))
        bar->setRange(0, max);
    // One maximum serves all kinds, so the counter goes by the latest call: after max 120 it reads
    // "0/120", and slot_refreshProgress with 30 makes it "30/120".
    maxItem_ = max;
    if (ui_->filesNumberLabel)
        ui_->filesNumberLabel->setText(QStringLiteral("0/") + QString::number(max));
}

void SyncLogWidget::slot_refreshProgress(int value, model::SSEP_syncType_t kind)
{
    if (QProgressBar* bar = barOf(kind))
        bar->setValue(value);
    if (ui_->filesNumberLabel)
        ui_->filesNumberLabel->setText(QString::number(value) + QLatin1Char('/') + QString::number(maxItem_));
}

// Runs for each added item as well as at the end of preparing, so it must bear repetition: the
// null test lets the swap happen once, and showing visible widgets again changes nothing. The
// animation is not created again for a later run.
void SyncLogWidget::slot_showSyncLog()
{
    ui_->openButton->setEnabled(true);
    if (preSync_) {
        ui_->preSyncWidget->layout()->removeWidget(preSync_);
        delete preSync_;
        preSync_ = nullptr;
        // Empty, it would only hold the bars away from the header.
        ui_->preSyncWidget->hide();
    }
    ui_->progressWidget->show();
    view_->show();
}

void SyncLogWidget::slot_animateMovie()
{
    spinner_->start();
}

void SyncLogWidget::slot_minimiseAfterFiveItems()
{
    if (!branding::BrandingSingleton::getBranding()->autoMinimise())
        return;
    // The running tick's lines count: the table shows them at its end.
    if (model::ModelLazyFactory::getSyncLogModel()->lineCount() == 5) {
        slot_systemTray();
        // Done once in the widget's life, so a user who brings the window back is not sent to the
        // tray again by later items.
        disconnect(model_.data(), &model::SyncStartModel::signal_itemAdded, this,
                   &SyncLogWidget::slot_minimiseAfterFiveItems);
    }
}

void SyncLogWidget::slot_systemTray()
{
    // A window already out of sight has nothing to minimise, so no signal is sent.
    if (isVisible())
        emit signal_systemTray();
}

void SyncLogWidget::slot_stopAction()
{
    emit signal_stopAction();
}

void SyncLogWidget::slot_closeSetup()
{
    emit signal_syncLogclose(false);
}

void SyncLogWidget::slot_launchApplication()
{
    // Blocks a second click while the owner reacts; slot_showSyncLog enables the button again. The
    // true sent below sets this way of leaving apart from slot_closeSetup, which sends false.
    ui_->openButton->setEnabled(false);
    emit signal_syncLogclose(true);
}

// Stops the run before showing the message, because exec waits for the user and the run would go
// on meanwhile. A restore is stopped through the controller, if there is one; otherwise the owner
// is asked by signal.
void SyncLogWidget::slot_diskFull()
{
    MessageDialog message(this);
    message.setOKCancelButton(QxWindow::OkButton);
    message.setTypeTitleMessage(QxWindow::Error);
    if (isRestore()) {
        if (controller_)
            controller_->stopRestore();
        message.setInfo(QStringLiteral("BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL"), true);
    } else {
        slot_stopAction();
        message.setInfo(QStringLiteral("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_WITH_ERROR_DISK_FULL"), true);
    }
    message.exec();
}

void SyncLogWidget::slot_endSyncing(QString status, int errorTypes, QString)
{
    ui_->inRunButtonWidget->hide();
    ui_->onFinishButtonWidget->show();
    const bool backupLine = productLine() == branding::IBranding::PRODUCT_LINE_BACKUP;
    if (backupLine) {
        ui_->ErrorLabel->hide();
        ui_->openButton->setText(translated("BCKP_BACKUP_PANEL_BACKUP_COMPLETE"));
    } else {
        if (ui_->progressLabel)
            ui_->progressLabel->setText(status == QLatin1String("notSync") ? translated("QT_SYNC_NOT_SYNC_OVER")
                                                                          : translated("QT_SYNC_SYNC_OVER"));
        ui_->openButton->setText(translated("QT_SYNC_MENU_FILE_OPEN"));
    }
    // A bit test, so other errors may be set alongside: 0xA passes as well as 0x8. The dialog
    // holds up the rest of this slot, including the result text and the spinner's stop, until it
    // is dismissed.
    if (errorTypes & 0x8) {
        MessageDialog message(this);
        message.setOKCancelButton(QxWindow::OkButton);
        message.setTypeTitleMessage(QxWindow::DriveError);
        message.setMessageWithURL(
            core::tools::hyperLinkDecoration(translated("QT_BCKP_BACKUP_ENDED_WITH_HASH_ERROR"), QStringLiteral("#E94708")));
        message.exec();
    }
    const bool restore = isRestore();
    // Stays empty for a status other than the two below, and also for an error-free end outside
    // the backup line; the label is then cleared.
    QString result;
    if (status == QLatin1String(kComplete)) {
        if (model::ModelLazyFactory::getSyncLogModel()->hasError()) {
            const QString text = restore ? translated("BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR")
                                         : translated("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR");
            ui_->ErrorLabel->setText(text);
            ui_->ErrorLabel->show();
            result = text;
        } else {
            ui_->ErrorLabel->hide();
            if (backupLine) {
                result = restore ? translated("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_COPY_END")
                                 : translated("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END");
                ui_->openButton->setText(restore ? translated("QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE")
                                                 : translated("BCKP_BACKUP_PANEL_BACKUP_COMPLETE"));
            }
        }
    } else if (status == QLatin1String(kInterrupted)) {
        result = restore ? translated("BCKP_RESTORE_PANEL_RESTORE_INTERRUPTED") : translated("BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED");
        ui_->openButton->setText(translated("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED"));
        ui_->ErrorLabel->setText(result);
        ui_->ErrorLabel->show();
    }
    // Comes last and replaces any result: with a mail source selected the label goes back to
    // naming the files, and the outcome shows in ErrorLabel and on the button.
    if (mailSourceSelected())
        result = translated("QT_ITEM_FILE");
    fileProgressLabel_->setText(result);
    spinner_->stop();
    // Leaves the window by the same signal as the open button, without waiting for a click.
    if (branding::BrandingSingleton::getBranding()->autoMainScreen())
        emit signal_syncLogclose(true);
    // Reset at the very end, as the result above depends on the flag; the next run then starts
    // without this one's error.
    model::ModelLazyFactory::getSyncLogModel()->setError(false);
}

// Turns the finishing buttons into a single confirmation. slot_localize writes the close text
// again, so this has to be called after it.
void SyncLogWidget::transformButton()
{
    ui_->openButton->hide();
    ui_->closeSetupButton->setText(translated("QT_SYNC_IHM_DIALOG_OK"));
}

void SyncLogWidget::hideMinimizeButton(bool hide)
{
    ui_->trayButton->setVisible(!hide);
}

// Sets the fixed texts. Those that depend on the run's state, such as the open button's, are set
// where that state changes. The closing signal passes the change on to the log model and, while it
// exists, to preSync_.
void SyncLogWidget::slot_localize()
{
    if (productLine() == branding::IBranding::PRODUCT_LINE_SYNC && ui_->progressLabel)
        ui_->progressLabel->setText(translated("QT_BACKUP_BCKP_BACKUP_PANEL_PROGRESS"));
    ui_->trayButton->setText(translated("QT_SYNC_IHM_SYSTEM_TRAY"));
    ui_->stopButton->setText(translated("QT_SYNC_IHM_DIALOG_STOP"));
    ui_->closeSetupButton->setText(translated("QT_SYNC_IHM_DIALOG_CLOSE"));
    emit signal_languageChanged();
}

} // namespace view
} // namespace qx
