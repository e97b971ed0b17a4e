/*
 * Answers where windows may go, either from Qt at the moment of the call or from one test layout
 * held for the whole program. Each query checks for that layout first, directly or through
 * layout(), so a test replaces all answers together. The screen lookups take a fresh list per call
 * and fall back to its first entry, which is why the primary screen must lead the list.
 */
#include "core/Screens.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

namespace qx {
namespace core {

namespace {

std::unique_ptr<ScreenLayout>& testLayout()
{
    static std::unique_ptr<ScreenLayout> layout;
    return layout;
}

ScreenInfo infoOf(const QScreen* screen)
{
    ScreenInfo info;
    if (screen != nullptr) {
        info.geometry = screen->geometry();
        info.available = screen->availableGeometry();
        info.physicalDpiX = screen->physicalDotsPerInchX();
    }
    return info;
}

} // namespace

ScreenLayout Screens::layout()
{
    if (testLayout())
        return *testLayout();
    ScreenLayout layout;
    const QScreen* primaryScreen = QGuiApplication::primaryScreen();
    if (primaryScreen != nullptr)
        layout.screens << infoOf(primaryScreen);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primaryScreen)
            layout.screens << infoOf(screen);
    }
    layout.cursor = QCursor::pos();
    layout.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    return layout;
}

ScreenInfo Screens::primary()
{
    const ScreenLayout now = layout();
    return now.screens.isEmpty() ? ScreenInfo() : now.screens.first();
}

ScreenInfo Screens::at(const QPoint& point)
{
    const ScreenLayout now = layout();
    for (const ScreenInfo& screen : now.screens) {
        // Neighbouring edges do not overlap: a screen at x 0, 1920 wide, holds x 1919, while 1920
        // belongs to a neighbour starting there.
        if (screen.geometry.contains(point))
            return screen;
    }
    return now.screens.isEmpty() ? ScreenInfo() : now.screens.first();
}

ScreenInfo Screens::of(const QWidget* widget)
{
    if (widget == nullptr)
        return primary();
    // A window's frame is already in desktop coordinates; a child's rectangle is in its own and
    // must be mapped.
    const QPoint centre =
        widget->isWindow() ? widget->frameGeometry().center() : widget->mapToGlobal(widget->rect().center());
    return at(centre);
}

ScreenInfo Screens::underCursor()
{
    return at(cursorPos());
}

QPoint Screens::cursorPos()
{
    return testLayout() ? testLayout()->cursor : QCursor::pos();
}

bool Screens::systemTrayAvailable()
{
    return testLayout() ? testLayout()->trayAvailable : QSystemTrayIcon::isSystemTrayAvailable();
}

QRect Screens::trayIconGeometry(const QSystemTrayIcon* icon)
{
    if (testLayout())
        return testLayout()->trayIconGeometry;
    return icon != nullptr ? icon->geometry() : QRect();
}

void Screens::setLayoutForTesting(const ScreenLayout* layout)
{
    // The copy is made before the old layout is deleted, so the current layoutForTesting() pointer
    // may be passed in; it dangles afterwards.
    testLayout().reset(layout != nullptr ? new ScreenLayout(*layout) : nullptr);
}

const ScreenLayout* Screens::layoutForTesting()
{
    return testLayout().get();
}

} // namespace core
} // namespace qx
