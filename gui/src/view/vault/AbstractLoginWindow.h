#pragma once
// The frame of a login window: no minimise button, no button row, a fixed
// size. Nothing of its own beyond that.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

namespace qx {
namespace view {

class AbstractLoginWindow : public QxWindow {
    Q_OBJECT

  public:
    explicit AbstractLoginWindow(QWidget* parent);
};

} // namespace view
} // namespace qx
