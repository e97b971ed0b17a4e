#pragma once
// The settings window: the backup settings panel of a profile in the common
// frame, with Apply (OK) and Cancel and no header close button. The window
// saves and discards nothing itself; its opener saves the options when the
// dialog is accepted and reads the profile again when it is rejected.
//
// Its promises:
// - The panel is the window's Qt child, owned by the window alone; it is
//   820 pixels wide whatever the form's own size. getAdvancedSettingWidget
//   hands out a guarded pointer that does not own it.
// - Apply is enabled and disabled by the panel's signal_nextStepAllowed.
// - Apply writes every choice into the options model, closes the panel
//   (estimate stopped, options back on their LOCAL rule) and only then
//   accepts, so an opener acting on accepted() finds the model updated.
// - Cancel, and a log-out from the online account inside the panel, close
//   the panel without writing and reject (the frame's own Cancel handling
//   does not run, so signal_clickCancelButton is not emitted).
// - Every other end of the window (the title bar's close button, which the
//   frame turns into signal_windowClosed and the opener into reject; close()
//   or reject() from code) closes the panel too, before accepted() or
//   rejected() are emitted; the panel is closed once per showing, and
//   ignores the estimates that reach it afterwards.
// - slot_localize translates the panel, then the buttons, then the frame.
//
// LockvaneAdvancedDialog is the same window fixed on the online settings:
// an 800 x 350 panel without the online main option frame, no side
// borders, window-modal, announcing Apply (true) and Cancel (false) through
// signal_advancedOkClicked.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QPointer>
#include <QSharedPointer>

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace view {

class AdvancedSettingsWidget;

class AdvancedOptionsWidgetWindow : public QxWindow {
    Q_OBJECT

  public:
    // Starts hidden: the opener prepares the panel, then shows the window.
    AdvancedOptionsWidgetWindow(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent);
    ~AdvancedOptionsWidgetWindow() override;

    QPointer<AdvancedSettingsWidget> getAdvancedSettingWidget() const;

  public slots:
    void slot_localize();
    void slot_clickCancelButton() override;
    void slot_OkClicked();
    void slot_allowNextStep(bool allowed);

  public:
    void done(int result) override;

  protected:
    enum class Variant { Settings, Online };
    AdvancedOptionsWidgetWindow(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent,
                                Variant variant);
    // After the panel was closed by Apply (true) or Cancel (false); Apply
    // then accepts, Cancel has rejected.
    virtual void closed(bool applied);
    void showEvent(QShowEvent* event) override;

  private:
    // Closes the panel unless it was closed since the window showed; true
    // when it did.
    bool closePanel();

    void initPopup();
    void resizeToPopup();
    void initAllConnect();

    QSharedPointer<model::BackupProfileModel> profile_;
    QSharedPointer<AdvancedSettingsWidget> panel_;
    bool panelClosed_ = false;
};

class LockvaneAdvancedDialog : public AdvancedOptionsWidgetWindow {
    Q_OBJECT

  public:
    LockvaneAdvancedDialog(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent);

  signals:
    void signal_advancedOkClicked(bool applied);

  protected:
    void closed(bool applied) override;
};

} // namespace view
} // namespace qx
