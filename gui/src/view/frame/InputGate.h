#pragma once
// While open, the user's input to the program's windows is refused as an
// application-modal window refuses it, save what the gate lets through:
// - every input to the window it is open for (its owner's window, such as
//   a please-wait pop-up with its Stop button) and to modal windows and
//   pop-up menus (a question or a message shown meanwhile is answered as
//   one shown over a modal window is; a modal window already shown when
//   the gate opened stays refused, as under a modal window shown after it);
// - drags and drops onto the drop targets (a scroll area's viewport counts
//   as the area), and the paste key (V with Qt's control modifier, as the
//   targets read it) while keys go to one of them or to a child of one.
// Refused: mouse presses, releases and double clicks (in the frame too),
// the wheel, touch and tablet presses, keys, context-menu requests and the
// window system's close requests; a drag onto any other widget is ignored
// (its source is told "ignore", as over a window a modal one blocks).
// Mouse moves pass while no button is held (hovering), refused otherwise. A
// refused press raises the owner's window again, as a modal window stays in
// front.
//
// Input events are judged when spontaneous, those the window system
// delivered (the platform's events to a window, QWindow, come before any
// widget sees them); what the program sends itself passes. Drag events,
// which Qt sends without that mark, are judged at the widget the window
// forwards them to. The gate watches through an event filter on the
// application, installed while it is open.
//
// Threads: the GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QWindow;

namespace qx {
namespace view {

class InputGate : public QObject {
    Q_OBJECT

  public:
    // `owner`'s window always passes; not owned.
    explicit InputGate(QWidget* owner);
    ~InputGate() override;

    // The widgets that take drops and the paste key while the gate is open.
    void setDropTargets(const QList<QWidget*>& targets);
    void setOpen(bool open);
    bool isOpen() const { return open_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool passes(const QWindow* window) const;
    bool isDropTarget(const QObject* object) const;

    QPointer<QWidget> owner_;
    QList<QPointer<QWidget>> targets_;
    // The modal windows shown when the gate opened.
    QList<QPointer<QWindow>> below_;
    bool open_ = false;
};

} // namespace view
} // namespace qx
