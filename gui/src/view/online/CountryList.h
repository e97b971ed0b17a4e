#pragma once
// The terms country list as the online account form and the terms dialog
// show it: a combo box whose pop-up is a table view ("countiesListComboBox":
// no grid, single selection, no horizontal header, the second column hidden,
// at least 220 wide, rows 18 high, the first column `firstColumn` wide or,
// with 0, stretched), holding an empty entry (no data) and then one entry
// per country of the online account controller's list, its name as text
// and its code as item data (Qt::UserRole).
//
// chosenCode: the current entry's code, or "000" while the empty entry (or
// none) is current: the terms page's query for no country.
//
// Threads: the GUI thread only.

#include <QString>

class QComboBox;
class QWidget;

namespace qx {
namespace view {

class CountryList {
  public:
    static void setUpPopup(QComboBox* box, QWidget* viewParent, int firstColumn);
    // Leaves the empty entry current.
    static void fill(QComboBox* box);
    static QString chosenCode(const QComboBox* box);

  private:
    CountryList() = delete;
};

} // namespace view
} // namespace qx
