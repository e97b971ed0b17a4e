#pragma once
// The information views and the vault's drop box in the shipped edition,
// over the fake engine, each in the state its screenshot shows.

class QRect;
class QWidget;

namespace screenshots {

QWidget* aboutBox();
// The update download window while it runs, or after an error.
QWidget* downloadWindow(bool failed);

// The campaign page with a sample campaign's text.
QWidget* campaignPage();

enum class DropBoxState { Normal, DragEnter, Drop, Success };
// Screen region lines (the box is translucent): the box in a state, and the
// box with its menu open beside it.
QWidget* vaultBox(DropBoxState state);
QRect vaultBoxRegion();
QWidget* vaultBoxMenu();
QRect vaultBoxMenuRegion();

// The file and folder chooser on a home folder, a folder and a file chosen.
QWidget* fileChooser();

} // namespace screenshots
