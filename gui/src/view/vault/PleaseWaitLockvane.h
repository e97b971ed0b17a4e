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
// Modality: application-modal, save the wait of an add (PleaseWaitDrop),
// during which the user may drop or paste further items to be held: then
// the pop-up is not modal, and while it shows its input gate (InputGate)
// refuses every other input to the program's windows as the modal pop-up
// did, letting through drops and the paste key on the drop targets the
// owner gives (setDropTargets). Qt takes a new modality only at a show: a
// visible pop-up whose wait changes kind is hidden and shown again.
//
// Threads: the GUI thread only.

#include "view/frame/PleaseWaitDialog.h"
#include "view/vault/PleaseWaitActionType.h"

#include <QList>

#include <memory>

class QLabel;
class QPushButton;

namespace qx {
namespace view {

class InputGate;
class ProgressAnimWidget;

class PleaseWaitLockvane : public PleaseWaitDialog {
    Q_OBJECT

  public:
    PleaseWaitLockvane();
    ~PleaseWaitLockvane() override;

    using PleaseWaitDialog::showPleaseWait;
    void showPleaseWait(bool showText, qx::view::PleaseWaitActionType type);
    void editRemainingFiles(const QString& text);
    // What takes drops and the paste key during an add's wait.
    void setDropTargets(const QList<QWidget*>& targets);
    bool isGateOpen() const;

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
    void followGate();

    QLabel* textLabel_;
    ProgressAnimWidget* spinner_;
    PleaseWaitActionType actionType_;
    QPushButton* stopButton_;
    std::unique_ptr<InputGate> gate_;
};

} // namespace view
} // namespace qx
