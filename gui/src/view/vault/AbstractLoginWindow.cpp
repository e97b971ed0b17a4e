/*
 * Only hands the login frame's fixed options on to QxWindow's constructor.
 */
#include "view/vault/AbstractLoginWindow.h"

namespace qx {
namespace view {

AbstractLoginWindow::AbstractLoginWindow(QWidget* parent) : QxWindow(parent, true, false, QxWindow::NoButton, false) {}

} // namespace view
} // namespace qx
