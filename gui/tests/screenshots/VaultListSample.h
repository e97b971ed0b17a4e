#pragma once
// The vault's file list under its path bar, in the shipped edition, over the
// fake engine: a folder deep enough that the path bar is elided.

class QWidget;

namespace screenshots {

QWidget* vaultFileListElided();

} // namespace screenshots
