#pragma once
// Where the program's windows may go: the screens (whole and available
// geometry, physical horizontal resolution), the mouse cursor, and the
// system tray (whether there is one, where its icon lies). Views and
// controllers ask here instead of QGuiApplication, QCursor or
// QSystemTrayIcon, so that a test can put a layout of its own in place
// (several screens, a screen 767 pixels high, the cursor on a second
// monitor, a tray at the top of the screen) with setLayoutForTesting; the
// test support's ScopedScreens (gui/tests/support/ViewSupport.h) does it
// for the life of one object.
//
// Without a test layout every answer is Qt's at the time of the call. A
// point or a widget on no screen belongs to the primary screen; with no
// screen at all (never under Qt's platforms) the answers are empty
// rectangles and 0 dots per inch.
//
// Threads: the GUI thread only.

#include <QList>
#include <QPoint>
#include <QRect>

class QSystemTrayIcon;
class QWidget;

namespace qx {
namespace core {

struct ScreenInfo {
    QRect geometry;  // the whole screen, in desktop coordinates
    QRect available; // without the panels and docks
    double physicalDpiX = 0.0;
};

struct ScreenLayout {
    QList<ScreenInfo> screens; // the primary screen first
    QPoint cursor;             // in desktop coordinates
    bool trayAvailable = false;
    QRect trayIconGeometry; // where the tray icon lies; invalid when not known
};

class Screens {
  public:
    // The layout now (the test layout when one is set).
    static ScreenLayout layout();

    static ScreenInfo primary();
    // The screen that holds the point.
    static ScreenInfo at(const QPoint& point);
    // The screen that holds the widget's centre (a window's frame, a child's
    // rectangle on the desktop).
    static ScreenInfo of(const QWidget* widget);
    static ScreenInfo underCursor();
    static QPoint cursorPos();

    static bool systemTrayAvailable();
    // The icon's place as the window system reports it (test layout: its
    // tray geometry).
    static QRect trayIconGeometry(const QSystemTrayIcon* icon);

    // Tests: the layout to answer in place of Qt's; null restores Qt's. The
    // layout is copied.
    static void setLayoutForTesting(const ScreenLayout* layout);
    // The test layout in place, or null.
    static const ScreenLayout* layoutForTesting();

  private:
    Screens() = delete;
};

} // namespace core
} // namespace qx
