#pragma once
// The online backup's progress panel: a title, a bar, one status line, a
// Start/Stop button and, when built with it, a spinner that turns exactly
// while the panel shows a backup running.
//
// It follows the online backup events the backup controller forwards
// (signal_processOnlineBackup) and reads, for the same event, the counters
// the online account controller has already updated (that controller is
// made, and connected, before the panel connects):
//   40 pre-sync begin   the bar's own sheet back to the edition's chunk,
//                       running/idle toggled, "QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO"
//   41 pre-sync info    "QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO"
//   42 pre-sync end     bar from the counters (maximum 0: a full bar)
//   43 backup begin     running; "QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_IN_PROGRESS"
//   44 backup info      bar from "bytesCompleted" and "bytesToTransfer",
//                       64-bit counts scaled into the bar's int range
//   45, 49 end          idle, the button enabled again; with an item error
//                       the red chunk and "BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR",
//                       else "QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END"
//                       for status "0" and
//                       "QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_INTERRUPTED" for
//                       any other
//   47 item             bar from the counters; "ERROR_DISK_FULL" stops the
//                       backup and shows the quota message, once per run
//                       (a run begins at pre-sync begin or backup begin
//                       while idle)
// The button: while running it asks the engine to stop and stays disabled
// until the end event, unless no stop could be sent (an engine without
// online backup), when it stays usable; while idle it asks the online
// account controller to start (startOnlineBackupRequest(true)), which may
// refuse; the look changes only with the events.
//
// Threads: the GUI thread only.

#include "core/RequestResult.h"

#include <QDomElement>
#include <QSharedPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class OnlineRemoteWidget;
}

namespace qx {
namespace core {
class BackupActionController;
}

namespace view {

class ProgressAnimWidget;

class OnlineRemoteWidget : public QWidget {
    Q_OBJECT

  public:
    OnlineRemoteWidget(QWidget* parent, bool withSpinner);
    ~OnlineRemoteWidget() override;

    void initProgress();
    void updateProgress(int maximum, int value);
    void switchBackupStatus();
    void displayOnlineMessage(const QString& text);

    bool isRunning() const { return m_running; }
    // Null without the spinner.
    ProgressAnimWidget* spinner() const { return m_spinner; }

  public slots:
    void slot_localize();
    void slot_switchBackupStatus();

  private slots:
    void slot_processOnlineBackup(const QDomElement& pResult, qx::core::lastRequestType_t kind);
    void slot_onlineServerUnreachable();

  private:
    void showMessage(const QString& key);
    void endOfBackup(const QString& status);
    void quotaExceeded();
    void startSpinner(bool turning);

    std::unique_ptr<Ui::OnlineRemoteWidget> m_ui;
    ProgressAnimWidget* m_spinner = nullptr;
    QSharedPointer<core::BackupActionController> m_controller;
    bool m_running = false;
    // The quota message was shown in this run.
    bool m_quotaShown = false;
};

} // namespace view
} // namespace qx
