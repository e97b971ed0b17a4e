#pragma once
// The please-wait overlay: a frameless, application-modal window shaped by
// the edition's please-wait picture (its alpha mask; on X11 an XShape
// region), showing the translated "please wait" text near its top and, when
// asked, a Stop button. Every QxWindow owns one; the vault's please-wait
// pop-up derives from it.
//
// showPleaseWait(withStop) centres the overlay (centerWindow) and shows it:
// over the reference window given to setParentGeometry while that window is
// visible, otherwise over the available area of the screen under the mouse
// cursor (core::Screens, with that area's origin, so a panel or a second
// monitor never puts it off screen). The owner hides it (plain hide()). The
// Escape key is swallowed. Stop emits signal_buttonClicked().
//
// Threads: the GUI thread only.

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace qx {
namespace view {

class PleaseWaitDialog : public QWidget {
    Q_OBJECT

  public:
    explicit PleaseWaitDialog(QWidget* parent = nullptr);

    // The window to centre over; not owned (the overlay forgets it when it
    // goes). Returns the overlay.
    PleaseWaitDialog* setParentGeometry(QWidget* reference);
    void showPleaseWait(bool withStopButton);
    void centerWindow();

    QPushButton* stopButton() const { return m_stopButton; }

  public slots:
    void slot_localize();

  signals:
    void signal_languageChanged();
    void signal_buttonClicked();

  protected slots:
    void slot_resendAction();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* m_text;
    QPointer<QWidget> m_reference;
    QPushButton* m_stopButton;
};

} // namespace view
} // namespace qx
