/*
 * Grabs the screen under the splash once, in the constructor, and answers each repaint from that
 * stored grab with the picture drawn over it.
 */
#include "view/frame/SplashScreen.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace qx {
namespace view {
namespace widget {

SplashScreen::SplashScreen(const QPixmap& picture) : QSplashScreen(picture), m_picture(picture)
{
    setWindowFlags(Qt::FramelessWindowHint);
    const QBitmap mask = m_picture.mask();
    if (!mask.isNull())
        setMask(mask);
    // QSplashScreen has placed the window on the screen under the cursor.
    const QRect area = geometry();
    QScreen* screen = QGuiApplication::screenAt(area.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // geometry() is in desktop coordinates, the grab in the screen's own: with a screen
        // starting at x 1920, a splash at x 2500 is grabbed from 580.
        const QPoint origin = area.topLeft() - screen->geometry().topLeft();
        m_snapshot = screen->grabWindow(0, origin.x(), origin.y(), area.width(), area.height());
    }
}

void SplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_snapshot.isNull())
        painter.drawPixmap(0, 0, m_snapshot);
    painter.drawPixmap(0, 0, m_picture);
}

} // namespace widget
} // namespace view
} // namespace qx
