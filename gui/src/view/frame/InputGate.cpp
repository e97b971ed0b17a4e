/*
 * Filters the whole application's events while open, so that user input reaches the owner's
 * window, modal windows opened later, popups and the chosen drop targets, and is swallowed
 * elsewhere. setOpen() installs the filter and notes the modal windows already up; passes() judges
 * a window against that list, and isDropTarget() exempts single widgets for drops and the paste
 * key. Input arrives first at a QWindow and then at widgets: keys and the pointer are judged at
 * the window, drags at the widget. In eventFilter(), true ends an event and false lets it go on.
 */
#include "view/frame/InputGate.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace qx {
namespace view {

namespace {

// The cast holds only for key events, so the caller checks the type first. Further modifiers do
// not matter: Ctrl+Shift+V counts too.
bool isPasteKey(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_V && (key->modifiers() & Qt::ControlModifier);
}

} // namespace

InputGate::InputGate(QWidget* owner) : QObject(nullptr), owner_(owner) {}

InputGate::~InputGate()
{
    setOpen(false);
}

void InputGate::setDropTargets(const QList<QWidget*>& targets)
{
    targets_.clear();
    // QPointer turns null when its widget is deleted, so a target may go away without being taken
    // off the list.
    for (QWidget* target : targets)
        targets_ << QPointer<QWidget>(target);
}

void InputGate::setOpen(bool open)
{
    // Opening an open gate changes nothing; otherwise modal windows shown since then would be
    // listed as lying below and be refused.
    if (open == open_ || qApp == nullptr)
        return;
    open_ = open;
    below_.clear();
    if (!open) {
        qApp->removeEventFilter(this);
        return;
    }
    // A modal window shown before stays below the owner, as under a modal
    // owner shown after it.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->modality() != Qt::NonModal)
            below_ << QPointer<QWindow>(window);
    qApp->installEventFilter(this);
}

bool InputGate::passes(const QWindow* window) const
{
    if (window == nullptr)
        return false;
    const QWidget* own = owner_.isNull() ? nullptr : owner_->window();
    // A widget has no window handle until its native window exists; window is not null here, so a
    // missing handle cannot match.
    if (own != nullptr && own->windowHandle() == window)
        return true;
    // Must come before the modality test, which these windows, being modal, would pass.
    for (const QPointer<QWindow>& below : below_)
        if (below.data() == window)
            return false;
    return window->modality() != Qt::NonModal || window->type() == Qt::Popup;
}

bool InputGate::isDropTarget(const QObject* object) const
{
    for (const QPointer<QWidget>& target : targets_) {
        if (target.isNull())
            continue;
        if (object == target.data())
            return true;
        // A scroll area receives drops at its viewport, a separate child widget, so either one
        // counts as the target.
        const auto* area = qobject_cast<const QAbstractScrollArea*>(target.data());
        if (area != nullptr && object == area->viewport())
            return true;
    }
    return false;
}

bool InputGate::eventFilter(QObject* watched, QEvent* event)
{
    if (!open_)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        // Forwarded by the window to the widget under the pointer.
        if (!watched->isWidgetType() || isDropTarget(watched) ||
            passes(static_cast<QWidget*>(watched)->window()->windowHandle()))
            return false;
        // Drag enter and move events derive from QDropEvent, so one cast serves all three.
        // Ignoring tells the source that nothing is accepted here, and returning true keeps the
        // widget from accepting after all.
        static_cast<QDropEvent*>(event)->ignore();
        return true;
    default:
        break;
    }
    // Only events from the window system are held back: a close() called by the program goes
    // through, a close from the window manager is judged below. Drags are handled above and so do
    // not depend on this test.
    if (!event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The same key later reaches widgets as well; those deliveries pass, since the window has
        // already decided.
        if (!watched->isWindowType() || passes(static_cast<QWindow*>(watched)))
            return false;
        // The key goes to the window's focus object, and up to its parents.
        if (!isPasteKey(event))
            return true;
        // Climbs from the focused object to its window, so pasting also works when the focus is in
        // a child of a drop target. An object that is not a widget ends the climb, and the key is
        // refused.
        const QObject* receiver = static_cast<QWindow*>(watched)->focusObject();
        while (receiver != nullptr) {
            if (isDropTarget(receiver))
                return false;
            const auto* widget = qobject_cast<const QWidget*>(receiver);
            receiver = widget != nullptr && !widget->isWindow() ? widget->parentWidget() : nullptr;
        }
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        if (!watched->isWindowType() || passes(static_cast<QWindow*>(watched)))
            return false;
        // A refused press brings the owner's window forward to show where input is expected;
        // refused moves and releases do nothing more.
        if (!owner_.isNull() && owner_->isVisible())
            owner_->window()->raise();
        return true;
    // Moves without a button pass everywhere, so hover effects keep working in refused windows.
    case QEvent::MouseMove:
        // A move with a button held carries on a press, refused or not.
        return watched->isWindowType() && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton &&
               !passes(static_cast<QWindow*>(watched));
    case QEvent::MouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return watched->isWindowType() && !passes(static_cast<QWindow*>(watched));
    default:
        return false;
    }
}

} // namespace view
} // namespace qx
