#pragma once
// Lets the user drag a frameless window by one of its parts (the handle):
// a left press inside the handle's rectangle (edges included) starts a
// drag, each move shifts the window by the distance the mouse went, and the
// left release ends it. The owning window forwards its mouse events, with
// positions in its own coordinates. The handle's rectangle is taken when
// the mover is made (updateDecorationRect takes it again).
//
// Neither widget is owned. Threads: the GUI thread only.

#include <QPoint>
#include <QRect>

class QMouseEvent;
class QWidget;

namespace qx {
namespace view {

class WindowMover {
  public:
    WindowMover(QWidget* window, QWidget* handle);
    virtual ~WindowMover() = default;

    void updateDecorationRect();

    virtual void mousePressEvent(QMouseEvent* event);
    virtual void mouseMoveEvent(QMouseEvent* event);
    virtual void mouseReleaseEvent(QMouseEvent* event);

    bool isDragging() const { return m_dragging; }

  private:
    QWidget* m_window;
    QWidget* m_handle;
    QRect m_handleRect;
    QPoint m_pressPosition;
    bool m_dragging = false;
};

} // namespace view
} // namespace qx
