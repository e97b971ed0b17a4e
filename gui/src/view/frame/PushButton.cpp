#include "view/frame/PushButton.h"

namespace qx {
namespace view {
namespace widget {

PushButton::PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void PushButton::mouseDoubleClickEvent(QMouseEvent*)
{
    emit signal_doubleclicked();
}

} // namespace widget
} // namespace view
} // namespace qx
