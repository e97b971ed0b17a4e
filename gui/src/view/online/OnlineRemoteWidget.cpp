/*
 * Shows an online backup run with a bar, a message, a start/stop button and an optional spinner.
 * The button only sends requests; the panel changes to running or stopped when the engine's events
 * reach slot_processOnlineBackup. A begin event starts the display, progress events move the bar
 * through updateProgress, and an end event stops it and picks the closing message. m_running ties
 * these steps together, since it decides both what a click asks for and which way
 * switchBackupStatus turns. m_quotaShown limits the full-quota dialog to one per run.
 */
#include "view/online/OnlineRemoteWidget.h"

#include "ui_OnlineRemoteWidget.h"

#include "branding/BrandingSingleton.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/ProgressAnimWidget.h"

#include <QScopedPointer>

#include <climits>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// The edition's chunk again: the block holds no declaration Qt accepts, so
// it only replaces the red one.
const char kPlainChunk[] =
    "QProgressBar#onlineProgressBar::chunk {qlineargradient(spread:pad, x1:0.47695, y1:0.028, x2:0.482025, "
    "y2:0.994, stop:0.0100503 rgba(145, 223, 245, 255), stop:0.969849 rgba(57, 158, 195, 254));}";
// Set when a run ends with errors. It stays on the bar until the next pre-sync begins and
// kPlainChunk replaces it.
const char kRedChunk[] = "QProgressBar#onlineProgressBar::chunk {background-color: rgb(255, 0, 0);}";

// Reads a count from a child element. A missing child, text that is not a number, a value too
// large for 64 bits and a negative one all give 0, so the sums made from it do not go negative: "
// 12 " gives 12 and "-5" gives 0.
qint64 childNumber(const QDomElement& event, const char* name)
{
    bool ok = false;
    const qint64 value = event.firstChildElement(QLatin1String(name)).text().trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

OnlineRemoteWidget::OnlineRemoteWidget(QWidget* parent, bool withSpinner)
    : QWidget(parent), m_ui(new Ui::OnlineRemoteWidget)
{
    m_ui->setupUi(this);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // Without the spinner m_spinner stays null, and startSpinner tests for that.
    if (withSpinner) {
        const QString resources =
            edition.isNull() ? QStringLiteral(":/res/images/Backup/") : edition->getResourcePath();
        m_spinner =
            new ProgressAnimWidget(m_ui->animatedSync, QStringLiteral(":/res/images/progress_background.png"),
                                   resources + QStringLiteral("progress_arrows.png"),
                                   QStringLiteral(":/res/images/prorgess_reflect.png"));
    } else {
        m_ui->animatedSync->hide();
    }
    if (!edition.isNull() && edition->isLockvane()) {
        // Equal minimum and maximum fix the bar at 32 pixels, whatever the layout would give it.
        m_ui->onlineProgressBar->setMinimumHeight(32);
        m_ui->onlineProgressBar->setMaximumHeight(32);
    }
    // The online account controller first: its counters are updated for an
    // event before this panel reads them.
    const QSharedPointer<controller::OnlineBackupController> online =
        controller::OnlineBackupController::getInstance();
    // Qt calls the slots of one signal in the order they were connected, so connections made
    // inside the getInstance call above are served before the one this panel makes below.
    m_controller = core::BackupActionController::getInstance();

    connect(m_ui->remoteBtn, &QPushButton::clicked, this, &OnlineRemoteWidget::slot_switchBackupStatus);
    if (!m_controller.isNull())
        connect(m_controller.data(), &core::BackupActionController::signal_processOnlineBackup, this,
                &OnlineRemoteWidget::slot_processOnlineBackup);
    if (!online.isNull())
        connect(online.data(), &controller::OnlineBackupController::signal_onlineServerUnreachable, this,
                &OnlineRemoteWidget::slot_onlineServerUnreachable);
    // Gives the button and title their first texts and puts the bar at 0. slot_localize adds only
    // the tooltip.
    initProgress();
    slot_localize();
}

OnlineRemoteWidget::~OnlineRemoteWidget() = default;

// Takes a translation key, whereas displayOnlineMessage takes text that is ready to show.
void OnlineRemoteWidget::showMessage(const QString& key)
{
    displayOnlineMessage(AppActionController::translate(key));
}

void OnlineRemoteWidget::displayOnlineMessage(const QString& text)
{
    m_ui->progressMessage->setText(text);
}

void OnlineRemoteWidget::startSpinner(bool turning)
{
    if (m_spinner == nullptr)
        return;
    if (turning)
        m_spinner->start();
    else
        m_spinner->stop();
}

// Resets the display alone and sends nothing to the engine. If a run is still going, the next
// progress event finds m_running false and updateProgress restores the running look.
void OnlineRemoteWidget::initProgress()
{
    m_running = false;
    m_ui->onlineRemoteTitle->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_ONLINE_BACKUP_STATUS")));
    m_ui->progressMessage->clear();
    m_ui->remoteBtn->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_START_ONLINE_BTN")));
    m_ui->onlineProgressBar->setValue(0);
    startSpinner(false);
}

// Turns the display from stopped to running or back, depending on m_running alone, so a caller
// must know the current state or test it first.
void OnlineRemoteWidget::switchBackupStatus()
{
    if (m_running) {
        m_running = false;
        m_ui->remoteBtn->setText(
            AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_START_ONLINE_BTN")));
        startSpinner(false);
        // A bar short of its maximum, such as 40 of 100, means the run stopped early. When an end
        // event made the call, its handler replaces this message with the final one right after.
        if (m_ui->onlineProgressBar->value() < m_ui->onlineProgressBar->maximum())
            showMessage(QStringLiteral("QT_OB_BACKUPENDNOTCOMPLETE"));
        return;
    }
    m_running = true;
    m_ui->onlineProgressBar->setValue(0);
    m_ui->remoteBtn->setText(
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_BACKUP_PANEL_STOPSYNC_BTN")));
    startSpinner(true);
}

void OnlineRemoteWidget::updateProgress(int maximum, int value)
{
    // Progress may arrive while the panel believes nothing is running, for instance after
    // initProgress. The running look is then set here, without putting the bar back to 0 as
    // switchBackupStatus would.
    if (!m_running) {
        m_running = true;
        m_ui->remoteBtn->setText(
            AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_BACKUP_PANEL_STOPSYNC_BTN")));
        showMessage(QStringLiteral("QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_IN_PROGRESS"));
        startSpinner(true);
    }
    // Nothing to process is shown as a full bar, 1 of 1. A range of 0 to 0 would make Qt show its
    // endless busy animation instead.
    if (maximum <= 0) {
        m_ui->onlineProgressBar->setMaximum(1);
        m_ui->onlineProgressBar->setValue(1);
        return;
    }
    // The maximum goes first because QProgressBar ignores a value outside its range: with the old
    // maximum still 1, setting 40 would have no effect.
    m_ui->onlineProgressBar->setMaximum(maximum);
    m_ui->onlineProgressBar->setValue(value);
}

void OnlineRemoteWidget::slot_localize()
{
    m_ui->remoteBtn->setToolTip(
        QStringLiteral("<html>") +
        AppActionController::translate(QStringLiteral("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_REMOTE")) +
        QStringLiteral("</html>"));
}

// Turns a click into a start or stop request. m_running is left alone here and changes when the
// engine's event arrives, so the display follows what the engine reports.
void OnlineRemoteWidget::slot_switchBackupStatus()
{
    if (m_controller.isNull())
        return;
    if (!m_running) {
        m_controller->startOnlineBackupRequest(true);
        return;
    }
    // Without online backup in the engine no stop is sent and no end event
    // will come to free the button.
    if (!m_controller->isOnlineSupported())
        return;
    m_controller->stopOnlineBackup();
    // Blocks a second stop request while the first is pending. The end event enables the button
    // again.
    m_ui->remoteBtn->setEnabled(false);
}

// Changes the message only; the bar, the button and m_running keep their state.
void OnlineRemoteWidget::slot_onlineServerUnreachable()
{
    showMessage(QStringLiteral("QT_BACKUP_ONLINE_DOWN"));
}

void OnlineRemoteWidget::slot_processOnlineBackup(const QDomElement& pResult, core::lastRequestType_t kind)
{
    if (pResult.isNull())
        return;
    // The progress counters belong to the account controller, so without it the event cannot be
    // shown and is dropped.
    const QSharedPointer<controller::OnlineBackupController> online =
        controller::OnlineBackupController::getInstance();
    if (online.isNull())
        return;
    const controller::BackupProgress* progress = online->getBackupProgress();
    const QString status = pResult.firstChildElement(QStringLiteral("status")).text();

    switch (kind) {
    case core::REQ_ONLINE_PRE_SYNC_BEGIN:
        // A new run may show the quota dialog again and starts without the red bar of an earlier
        // one.
        m_quotaShown = false;
        m_ui->onlineProgressBar->setStyleSheet(QLatin1String(kPlainChunk));
        switchBackupStatus();
        showMessage(QStringLiteral("QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO"));
        break;
    case core::REQ_ONLINE_PRE_SYNC_INFO:
        showMessage(QStringLiteral("QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO"));
        break;
    case core::REQ_ONLINE_PRE_SYNC_END:
        updateProgress(progress->maxToProcessCount(), progress->processedCount());
        break;
    case core::REQ_ONLINE_BACKUP_BEGIN:
        // After a pre-sync the panel is already running, and a second turn would stop it. Only a
        // backup that begins without one is started here.
        if (!m_running) {
            m_quotaShown = false;
            switchBackupStatus();
        }
        showMessage(QStringLiteral("QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_IN_PROGRESS"));
        break;
    case core::REQ_ONLINE_BACKUP_INFO: {
        // The total is what is done plus what is left. These are bytes, while the item events use
        // the controller's counters; updateProgress sets the maximum each time, so the two scales
        // are not mixed.
        const qint64 done = childNumber(pResult, "bytesCompleted");
        const qint64 total = done + childNumber(pResult, "bytesToTransfer");
        // The bar counts in int: large runs are counted in larger steps.
        const qint64 step = total / INT_MAX + 1;
        // Dividing both by the same step keeps their ratio and fits them in int. With 5000000000
        // bytes in total and 2000000000 done, step is 2 + 1 = 3 and the bar gets 1666666666 and
        // 666666666. A small total has step 1 and is shown exactly.
        updateProgress(int(total / step), int(done / step));
        break;
    }
    case core::REQ_ONLINE_BACKUP_ITEM:
        // Comes before the quota check because it leaves m_running true, and quotaExceeded relies
        // on that to send a stop and not a start.
        updateProgress(progress->maxToProcessCount(), progress->processedCount());
        if (status == QLatin1String("ERROR_DISK_FULL"))
            quotaExceeded();
        break;
    case core::REQ_ONLINE_BACKUP_END:
    case core::REQ_ONLINE_VAULT_END:
        // Both kinds of end stop the display and free the button that a stop request had disabled.
        switchBackupStatus();
        m_ui->remoteBtn->setEnabled(true);
        // Recorded errors take precedence over the status. Without them, status "0" gives the
        // completed message and any other text, a missing element included, gives the interrupted
        // one.
        if (progress->hasError()) {
            m_ui->onlineProgressBar->setStyleSheet(QLatin1String(kRedChunk));
            showMessage(QStringLiteral("BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR"));
        } else {
            showMessage(status == QLatin1String("0")
                            ? QStringLiteral("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END")
                            : QStringLiteral("QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_INTERRUPTED"));
        }
        break;
    default:
        break;
    }
}

void OnlineRemoteWidget::quotaExceeded()
{
    // The dialog's loop hands later events to this panel: a second full
    // quota in the same run shows nothing more.
    if (m_quotaShown)
        return;
    // Set before the dialog opens, because its event loop can bring this method another full-quota
    // event while the first call is still waiting.
    m_quotaShown = true;
    // Acts like a click on the button during a run, so the engine is asked to stop before the
    // dialog waits for the user.
    slot_switchBackupStatus();
    // The dialog has no parent to delete it, so the scoped pointer does so once exec has returned.
    QScopedPointer<MessageDialog> dialog(new MessageDialog);
    dialog->setTypeTitleMessage(QxWindow::Error);
    dialog->setOKCancelButton(QxWindow::OkButton);
    dialog->setInfo(QStringLiteral("QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED"), true);
    dialog->exec();
}

} // namespace view
} // namespace qx
