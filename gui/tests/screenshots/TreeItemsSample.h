#pragma once
// A plain tree view over tree items as the folder tree builds them: a
// listing read from a "read_item_info" event with files, an inclusion answer
// applied to the folders (each check state, bold for included folders), a
// placeholder still waiting, and one item of each other kind with its icon.

class QWidget;

namespace screenshots {

QWidget* treeItemsSample();

} // namespace screenshots
