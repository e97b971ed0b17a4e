#pragma once
// The backup source folder tree and the file list in plain views, filled by
// the engine's read events as the poller hands them to the program.

class QWidget;

namespace screenshots {

QWidget* folderTreeSample();
QWidget* fileListSample();

} // namespace screenshots
