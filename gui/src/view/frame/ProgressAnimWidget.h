#pragma once
// A spinner: one picture turning between a background and a foreground
// picture (resource paths; an empty or missing picture draws nothing),
// all three scaled by the widget's size over the turning picture's. It
// takes its parent's size when made, so the parent must exist.
//
// start() turns it one revolution per second, in steps of 100 ms, without
// end (a start while it turns does nothing: one clock); stop() stops it and
// draws it at rest (angle 0) at once.
//
// Threads: the GUI thread only.

#include <QPixmap>
#include <QSize>
#include <QTimeLine>
#include <QWidget>

namespace qx {
namespace view {

class ProgressAnimWidget : public QWidget {
    Q_OBJECT

  public:
    ProgressAnimWidget(QWidget* parent, const QString& background, const QString& turning,
                       const QString& foreground);

    void start();
    void stop();

    bool isRunning() const { return m_running; }
    int angle() const { return m_angle; }

  protected slots:
    void slot_anim(int frame);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QPixmap m_background;
    QPixmap m_turning;
    QPixmap m_foreground;
    QTimeLine m_clock;
    int m_angle = 0;
    QSize m_size;
    bool m_running = false;
};

} // namespace view
} // namespace qx
