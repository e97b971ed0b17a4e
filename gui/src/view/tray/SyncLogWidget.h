#pragma once
// The progress window of one backup or restore. It follows the process-wide
// progress model (SyncStartModel) and item log (SyncLogModel), which the
// engine bridge fills; it talks to the engine only to stop a restore whose
// device is full (the edition's action controller).
//
// States:
// - preparing (after construction or initialize): the pre-backup animation
//   with the please-wait text; progress area, item table and closing row
//   hidden; send-to-tray and stop buttons shown;
// - running: a start (slot_startSyncing with kinds, or a restore's first
//   report) builds one bar per kind in a grid that replaces any earlier
//   one, and starts the spinner; the end of the preparation or the first
//   line removes the pre-backup animation for good and shows the bars and
//   the table;
// - ended (slot_endSyncing): the closing row, the result text and the error
//   line; the spinner stops. A run whose copies failed verification (error
//   bit 8) first gets its own message.
// A full device (the item log's signal_diskFull, once per run) stops the run
// (a restore through the action controller, a backup through
// signal_stopAction) and says so in a modal message.
//
// With the edition's autoMinimise the window sends itself to the tray once,
// at the fifth line; with autoMainScreen it leaves by itself at the end.
//
// Threads: the GUI thread only.

#include "view/tray/AbstractSyncLogWidget.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

#include <memory>

class QGridLayout;
class QLabel;
class QProgressBar;

namespace Ui {
class SyncLogWidget;
}

namespace qx {
namespace core {
class IActionController;
}
namespace view {

class PreSyncAnimWidget;
class ProgressAnimWidget;
class SyncLogView;

class SyncLogWidget : public AbstractSyncLogWidget {
    Q_OBJECT

  public:
    SyncLogWidget(QSharedPointer<model::SyncStartModel> model, QWidget* parent = nullptr);
    ~SyncLogWidget() override;

    void initialize(qx::model::logType_t kind, bool setKind) override;
    void transformButton() override;
    void hideMinimizeButton(bool hide);
    // Builds the bars of the kinds in the set (1 mail items, 2 favourites, 4
    // files) in a new grid, which replaces the one built before.
    void ConstructProgressLayout(int kinds);

    // The progress window's spinner, the edition's turning picture between
    // the shared background and reflection.
    static ProgressAnimWidget* makeSpinner(QWidget* parent);

    Ui::SyncLogWidget* form() const { return ui_.get(); }
    SyncLogView* view() const { return view_; }
    ProgressAnimWidget* spinner() const { return spinner_; }
    PreSyncAnimWidget* preSyncAnimation() const { return preSync_; }
    QProgressBar* mailerBar() const { return mailerBar_; }
    QProgressBar* filesBar() const { return filesBar_; }
    QProgressBar* favoritesBar() const { return favoritesBar_; }
    QLabel* fileProgressLabel() const { return fileProgressLabel_; }
    QGridLayout* progressGrid() const { return grid_; }

  public slots:
    void slot_systemTray() override;
    void slot_localize() override;

  protected slots:
    void slot_startSyncing(int kinds);
    void slot_startRestore(int number);
    void slot_rescaleProgress(int max, qx::model::SSEP_syncType_t kind);
    void slot_refreshProgress(int value, qx::model::SSEP_syncType_t kind);
    void slot_endSyncing(QString status, int errorTypes, QString notBackedUp);
    void slot_stopAction();
    void slot_closeSetup();
    void slot_launchApplication();
    void slot_showSyncLog();
    void slot_minimiseAfterFiveItems();
    void slot_animateMovie();
    void slot_diskFull();

  private:
    bool isRestore() const;
    int productLine() const;
    bool mailSourceSelected() const;
    QProgressBar* barOf(model::SSEP_syncType_t kind) const;
    QString translated(const char* key) const;

    std::unique_ptr<Ui::SyncLogWidget> ui_;
    QSharedPointer<model::SyncStartModel> model_;
    QSharedPointer<core::IActionController> controller_;
    PreSyncAnimWidget* preSync_ = nullptr;
    ProgressAnimWidget* spinner_ = nullptr;
    SyncLogView* view_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QProgressBar* mailerBar_ = nullptr;
    QProgressBar* filesBar_ = nullptr;
    QProgressBar* favoritesBar_ = nullptr;
    // Made without a parent; it joins the form when a grid places it.
    QLabel* fileProgressLabel_ = nullptr;
    // The bars and labels the current grid made (the file-progress label
    // excepted), released when a later grid replaces it.
    QList<QWidget*> gridWidgets_;
    int maxItem_ = 0;
};

} // namespace view
} // namespace qx
