#pragma once
// A line of text that blinks on a transparent background: shown for 800 ms,
// hidden for 800 ms, for as long as the widget exists. A hidden text item
// keeps its phase and goes on from it when shown again. The text is Arial,
// 10 points, bold, in the colour given; its width is the parent's height
// when the widget is made. A parent is required.
//
// Threads: the GUI thread only.

#include <QColor>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QString>

class QGraphicsScene;

namespace qx {
namespace view {

class BlinkingItem : public QGraphicsTextItem {
  public:
    BlinkingItem();

    bool isShownPhase() const { return m_shown; }

  protected:
    void timerEvent(QTimerEvent* event) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

  private:
    bool m_shown = true;
};

class BlinkingTextWidget : public QGraphicsView {
    Q_OBJECT

  public:
    BlinkingTextWidget(QString text, QColor color, QWidget* parent);
    ~BlinkingTextWidget() override;

    void setText(QString text);
    BlinkingItem* item() const { return m_item; }

  private:
    QGraphicsScene* m_scene;
    BlinkingItem* m_item;
};

} // namespace view
} // namespace qx
