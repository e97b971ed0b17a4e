#pragma once
// The contract of a progress window: it follows one backup or restore and
// tells its owner when to send it to the tray (signal_systemTray), when to
// leave it (signal_syncLogclose: true when the user goes on with the
// window's open button, when the dialog around it is closed, or when the
// edition goes on by itself at the end; false for the close button) and
// when the user asks to stop the run (signal_stopAction).
//
// Threads: the GUI thread only.

#include "model/SyncStartModel.h"

#include <QWidget>

namespace qx {
namespace view {

class AbstractSyncLogWidget : public QWidget {
    Q_OBJECT

  public:
    explicit AbstractSyncLogWidget(QWidget* parent = nullptr) : QWidget(parent) {}
    ~AbstractSyncLogWidget() override = default;

    // Prepares the window for a new run; with setKind the kind (0 backup,
    // anything else a restore) is first stored in the progress model.
    virtual void initialize(qx::model::logType_t kind, bool setKind) = 0;
    // The closing row becomes a single OK button.
    virtual void transformButton() = 0;

  public slots:
    virtual void slot_systemTray() = 0;
    virtual void slot_localize() = 0;

  signals:
    void signal_systemTray();
    void signal_languageChanged();
    void signal_syncLogclose(bool goOn);
    void signal_stopAction();
};

} // namespace view
} // namespace qx
