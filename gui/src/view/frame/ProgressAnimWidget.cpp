/*
 * Turns a picture by using the frame number of a repeating time line as the angle in degrees. Each
 * frame change stores the angle and repaints, and paintEvent() draws the three layers at the size
 * last seen by resizeEvent().
 */
#include "view/frame/ProgressAnimWidget.h"

#include <QPainter>
#include <QResizeEvent>

namespace qx {
namespace view {

ProgressAnimWidget::ProgressAnimWidget(QWidget* parent, const QString& background, const QString& turning,
                                       const QString& foreground)
    : QWidget(parent), m_background(background), m_turning(turning), m_foreground(foreground),
      m_clock(1000, this), m_size(-1, -1)
{
    if (parent != nullptr)
        setFixedSize(parent->size());
    m_clock.setEasingCurve(QEasingCurve::Linear);
    m_clock.setFrameRange(0, 359);
    // With 360 frames in 1000 ms, an update every 100 ms moves the picture by about 36 degrees.
    m_clock.setUpdateInterval(100);
    connect(&m_clock, &QTimeLine::frameChanged, this, &ProgressAnimWidget::slot_anim);
    // The time line restarts itself at its end. stop() does not emit finished(), so it really ends
    // the turning.
    connect(&m_clock, &QTimeLine::finished, &m_clock, &QTimeLine::start);
}

void ProgressAnimWidget::start()
{
    if (m_running)
        return;
    m_running = true;
    m_clock.start();
}

void ProgressAnimWidget::stop()
{
    m_clock.stop();
    m_angle = 0;
    m_running = false;
    repaint();
}

void ProgressAnimWidget::slot_anim(int frame)
{
    m_angle = frame;
    repaint();
}

void ProgressAnimWidget::paintEvent(QPaintEvent*)
{
    // Until the first resize event the size is -1 by -1 and nothing is drawn; the test also keeps
    // the division below from a zero width.
    if (m_turning.isNull() || m_size.width() <= 0 || m_size.height() <= 0)
        return;
    QPainter painter(this);
    // (High-quality antialiasing is what Qt 5's Antialiasing already does.)
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(qreal(m_size.width()) / m_turning.width(), qreal(m_size.height()) / m_turning.height());
    if (!m_background.isNull())
        painter.drawPixmap(0, 0, m_background);
    painter.save();
    const qreal halfWidth = m_turning.width() / 2.0;
    const qreal halfHeight = m_turning.height() / 2.0;
    // Moving the origin to the picture's centre and back makes it turn about its middle; save and
    // restore keep the foreground upright.
    painter.translate(halfWidth, halfHeight);
    painter.rotate(m_angle);
    painter.translate(-halfWidth, -halfHeight);
    painter.drawPixmap(0, 0, m_turning);
    painter.restore();
    if (!m_foreground.isNull())
        painter.drawPixmap(0, 0, m_foreground);
}

void ProgressAnimWidget::resizeEvent(QResizeEvent* event)
{
    m_size = event->size();
}

} // namespace view
} // namespace qx
