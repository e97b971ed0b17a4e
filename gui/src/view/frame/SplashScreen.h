#pragma once
// The start-up splash: a frameless window shaped by its picture's alpha
// mask that paints the picture over a snapshot of the screen behind it, so
// that the picture's soft edges blend with what the screen showed when the
// splash was made. Where no snapshot can be taken (a window system that
// refuses screen grabs), nothing is painted behind the picture and its
// transparent parts stay transparent.
//
// The application controller owns the splash through a shared pointer;
// closing it only hides it (no Qt::WA_DeleteOnClose).
//
// Threads: the GUI thread only.

#include <QPixmap>
#include <QSplashScreen>

namespace qx {
namespace view {
namespace widget {

class SplashScreen : public QSplashScreen {
    Q_OBJECT

  public:
    explicit SplashScreen(const QPixmap& picture);

    // The screen as it was behind the splash (null when none was taken).
    const QPixmap& snapshot() const { return m_snapshot; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap m_snapshot;
    QPixmap m_picture;
};

} // namespace widget
} // namespace view
} // namespace qx
