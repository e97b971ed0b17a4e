#pragma once
// The user's input as the window system delivers it: through
// QWindowSystemInterface to the top-level QWindow of the widget aimed at,
// the road on which Qt refuses what goes to a window a modal one blocks.
// Each call is handled before it returns (no event loop runs), so a test
// may act from inside an event's handling.
// - platformDrop: a drag of those URLs entering the widget at `at` (its
//   middle by default), then dropped there when the drag was accepted, else
//   left; true when the drop was accepted.
// - platformClick, platformDoubleClick: the left button at `at`, with
//   timestamps of their own, so a double click is one whatever the
//   machine's pace and no click joins an earlier one.
// - platformKey: a key press and release (focus object of the window).

#include <QList>
#include <QMimeData>
#include <QPoint>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

namespace qx {
namespace test {

inline QPoint inTopLevel(QWidget* target, QPoint at)
{
    if (at.x() < 0)
        at = target->rect().center();
    return target->mapTo(target->window(), at);
}

inline bool platformDrop(QWidget* target, const QList<QUrl>& urls, QPoint at = QPoint(-1, -1))
{
    QWindow* window = target->window()->windowHandle();
    if (window == nullptr)
        return false;
    const QPoint point = inTopLevel(target, at);
    QMimeData data;
    data.setUrls(urls);
    const QPlatformDragQtResponse over = QWindowSystemInterface::handleDrag(
        window, &data, point, Qt::CopyAction | Qt::MoveAction, Qt::LeftButton, Qt::NoModifier);
    if (!over.isAccepted()) {
        // Left: the next drag enters anew.
        QWindowSystemInterface::handleDrag(window, nullptr, point, Qt::IgnoreAction, Qt::NoButton,
                                           Qt::NoModifier);
        return false;
    }
    return QWindowSystemInterface::handleDrop(window, &data, point, Qt::CopyAction | Qt::MoveAction,
                                              Qt::NoButton, Qt::NoModifier)
        .isAccepted();
}

// Far enough from the last one never to make a double click with it.
inline ulong nextClickTime()
{
    static ulong last = 1000000;
    last += 100000;
    return last;
}

inline void platformPress(QWindow* window, ulong time, QPoint point)
{
    const QPoint global = window->mapToGlobal(point);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, time, point, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, time + 1, point, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

inline void platformClick(QWidget* target, QPoint at = QPoint(-1, -1))
{
    QWindow* window = target->window()->windowHandle();
    if (window != nullptr)
        platformPress(window, nextClickTime(), inTopLevel(target, at));
}

inline void platformDoubleClick(QWidget* target, QPoint at = QPoint(-1, -1))
{
    QWindow* window = target->window()->windowHandle();
    if (window == nullptr)
        return;
    const ulong time = nextClickTime();
    platformPress(window, time, inTopLevel(target, at));
    platformPress(window, time + 2, inTopLevel(target, at));
}

inline void platformKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = target->window()->windowHandle();
    if (window == nullptr)
        return;
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, QEvent::KeyPress, key, modifiers);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, QEvent::KeyRelease, key, modifiers);
}

} // namespace test
} // namespace qx
