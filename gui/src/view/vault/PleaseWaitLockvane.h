#pragma once
// The vault main window's please-wait pop-up: the common overlay
// (PleaseWaitDialog) with a spinner in its middle, a second text line over
// the whole pop-up (editRemainingFiles) and a Stop button of its own below
// the spinner, offered only while files are being added to the vault.
//
// showPleaseWait(showText, type) remembers why the pop-up is shown; Stop
// hands that reason back (signal_stopButtonClicked) and disables itself, so
// one wait sends at most one stop request; the next showPleaseWait enables
// it again. The base's showPleaseWait(bool) stays reachable (it shows the
// base's own Stop button, which only emits signal_buttonClicked). The
// spinner turns while the pop-up is shown. The pop-up has no parent: its
// owner places it over a window with setParentGeometry.
//
// Threads: the GUI thread only.

#include "view/frame/PleaseWaitDialog.h"
#include "view/vault/PleaseWaitActionType.h"

class QLabel;
class QPushButton;

namespace qx {
namespace view {

class ProgressAnimWidget;

class PleaseWaitLockvane : public PleaseWaitDialog {
    Q_OBJECT

  public:
    PleaseWaitLockvane();

    using PleaseWaitDialog::showPleaseWait;
    void showPleaseWait(bool showText, qx::view::PleaseWaitActionType type);
    void editRemainingFiles(const QString& text);

    PleaseWaitActionType actionType() const { return actionType_; }
    QLabel* textLabel() const { return textLabel_; }
    ProgressAnimWidget* spinner() const { return spinner_; }
    QPushButton* vaultStopButton() const { return stopButton_; }

  signals:
    void signal_stopButtonClicked(qx::view::PleaseWaitActionType pActionType);

  protected slots:
    void slot_resendAction();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QLabel* textLabel_;
    ProgressAnimWidget* spinner_;
    PleaseWaitActionType actionType_;
    QPushButton* stopButton_;
};

} // namespace view
} // namespace qx
