/*
 * Shows text that blinks on a transparent view: the item's own timer flips a flag every 800 ms,
 * and paint draws the text or nothing accordingly.
 */
#include "view/vault/BlinkingTextWidget.h"

#include <QFont>
#include <QGraphicsScene>

namespace qx {
namespace view {

namespace {
const int kPhaseMs = 800;
}

BlinkingItem::BlinkingItem()
{
    startTimer(kPhaseMs);
}

void BlinkingItem::timerEvent(QTimerEvent*)
{
    // A hidden item keeps its phase: the timer runs on but flips nothing until the item is visible
    // again.
    if (!isVisible())
        return;
    m_shown = !m_shown;
    update();
}

void BlinkingItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (m_shown)
        QGraphicsTextItem::paint(painter, option, widget);
}

// The parent must not be null, because its height is read here.
BlinkingTextWidget::BlinkingTextWidget(QString text, QColor color, QWidget* parent)
    : QGraphicsView(parent), m_scene(new QGraphicsScene(QRectF(0, 0, 0, 0), parent)), m_item(new BlinkingItem)
{
    setStyleSheet(QStringLiteral("background:transparent; border:none"));
    m_item->setTextWidth(parent->height());
    m_item->setPlainText(text);
    m_item->setPos(5, 0);
    m_item->setDefaultTextColor(color);
    QFont font(QStringLiteral("Arial"), 10, QFont::Bold, false);
    m_item->setFont(font);
    m_scene->addItem(m_item);
    setScene(m_scene);
}

BlinkingTextWidget::~BlinkingTextWidget()
{
    // The item first, then the scene (whose parent is the parent widget).
    m_scene->removeItem(m_item);
    delete m_item;
    delete m_scene;
}

void BlinkingTextWidget::setText(QString text)
{
    m_item->setPlainText(text);
}

} // namespace view
} // namespace qx
