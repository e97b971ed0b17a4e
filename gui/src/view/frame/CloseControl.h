#pragma once
// The close control of the windows that must be leavable without a window
// manager (the vault's first window, the agreement dialog): the frame's
// header close button given the white cross, or, where the frame has no
// header, a cross laid over the content's top right corner. Either one
// takes the frame's close road (slot_quitApplication). Every other frame
// keeps its header close button as the edition draws it (hidden).
//
// Threads: the GUI thread only.

class QPushButton;
class QWidget;

namespace qx {
namespace view {

class QxWindow;

// The object name of the corner control.
extern const char* const kCornerCloseName;
// The corner controls sit this far from the content's edges.
const int kCornerControlMargin = 8;

// The header's close button of the frame, shown with the cross; null when
// the frame has no header (a low screen takes it away).
QPushButton* showHeaderCloseControl(QxWindow* frame);

// A close control over the content's top right corner, dark on a light
// content (onLight), white on the vault pages' dark bands.
QPushButton* addCornerCloseControl(QxWindow* frame, QWidget* content, bool onLight);

// The header's close control when the header shows, else a corner one on the
// frame's content (onLight as above).
QPushButton* showCloseControl(QxWindow* frame, bool onLight);

} // namespace view
} // namespace qx
