#pragma once
// A push button that reports double clicks: a double click gives the one
// clicked() of its first click and one signal_doubleclicked(); the second
// press is not handled as a press (no second click).
//
// Threads: the GUI thread only.

#include <QPushButton>

namespace qx {
namespace view {
namespace widget {

class PushButton : public QPushButton {
    Q_OBJECT

  public:
    PushButton(const QString& text, QWidget* parent = nullptr);

  signals:
    void signal_doubleclicked();

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace widget
} // namespace view
} // namespace qx
