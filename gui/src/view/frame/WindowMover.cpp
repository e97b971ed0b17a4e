/*
 * Turns mouse events forwarded by a window into moves of that window, with m_dragging carrying the
 * state from press to release.
 */
#include "view/frame/WindowMover.h"

#include <QMouseEvent>
#include <QWidget>

namespace qx {
namespace view {

WindowMover::WindowMover(QWidget* window, QWidget* handle) : m_window(window), m_handle(handle)
{
    updateDecorationRect();
}

void WindowMover::updateDecorationRect()
{
    m_handleRect = m_handle != nullptr ? m_handle->geometry() : QRect();
}

void WindowMover::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_handleRect.contains(event->pos())) {
        m_pressPosition = event->pos();
        m_dragging = true;
    }
}

void WindowMover::mouseMoveEvent(QMouseEvent* event)
{
    // Positions are relative to the window, which follows the mouse: pressed at x 50, an event at
    // 53 moves it by 3, and m_pressPosition stays valid unchanged.
    if (m_dragging && m_window != nullptr)
        m_window->move(m_window->pos() + (event->pos() - m_pressPosition));
}

void WindowMover::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

} // namespace view
} // namespace qx
