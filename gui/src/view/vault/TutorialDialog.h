#pragma once
// The vault tutorial's window: the frame (QxWindow, no minimise button, not
// resizable) around a TutorialWidget, with an OK button alone and a system
// title bar whose only button is the close button; not modal, so that the
// ways into the vault it lists can be tried while it shows.
//
// Ways out: OK accepts and hides it and reports nothing; a close (the title
// bar's or the frame's close button) hides it and reports the box's state
// once more (signal_notShowChanged), so the owner stores what the user sees
// ticked; Escape does nothing; "Add Files" leaves it open and emits
// signal_addFileClicked(). The dialog is hidden, never destroyed: its owner
// shows the same one again, with the box as the user left it.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>

namespace qx {
namespace view {

class TutorialWidget;

class TutorialDialog : public QxWindow {
    Q_OBJECT

  public:
    TutorialDialog(bool notShowAgain, QWidget* parent = nullptr);
    ~TutorialDialog() override;

    QSharedPointer<TutorialWidget> tutorialWidget() const { return tutorialWidget_; }

  signals:
    void signal_languageChanged();
    void signal_addFileClicked();
    void signal_notShowChanged(bool notShow);

  public slots:
    void slot_localize();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QSharedPointer<TutorialWidget> tutorialWidget_;
};

} // namespace view
} // namespace qx
