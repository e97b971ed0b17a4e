/*
 * Prepares and fills a combo box with the countries and reads back the code of the chosen one. The
 * class keeps no state: the box itself holds the list, with the empty entry at index 0, and
 * chosenCode() relies on that place.
 */
#include "view/online/CountryList.h"

#include "controller/OnlineBackupController.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTableView>

namespace qx {
namespace view {

void CountryList::setUpPopup(QComboBox* box, QWidget* viewParent, int firstColumn)
{
    auto* view = new QTableView(viewParent);
    view->setObjectName(QStringLiteral("countiesListComboBox"));
    view->setShowGrid(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(18);
    view->setMinimumWidth(220);
    // The box takes ownership of the view here and gives it its model. The column settings come
    // after this, since a view without a model has no columns to set.
    box->setView(view);
    view->setColumnHidden(1, true);
    if (firstColumn > 0)
        view->setColumnWidth(0, firstColumn);
    else
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

void CountryList::fill(QComboBox* box)
{
    // Clearing and refilling would otherwise report index changes to the connected slots. The
    // former state is put back at the end, so a block set by the caller survives; a caller that
    // needs a check after the refill has to run it itself.
    const bool blocked = box->blockSignals(true);
    box->clear();
    box->addItem(QString());
    const QSharedPointer<controller::OnlineBackupController> online =
        controller::OnlineBackupController::getInstance();
    if (!online.isNull()) {
        for (const core::onlineCountry& country : online->getCountries4SLAList())
            box->addItem(country.name, country.code);
    }
    box->setCurrentIndex(0);
    box->blockSignals(blocked);
}

QString CountryList::chosenCode(const QComboBox* box)
{
    // Index -1 (nothing current) and index 0 (the empty entry) both give "000"; index 3 gives the
    // code of the third country.
    return box->currentIndex() > 0 ? box->currentData(Qt::UserRole).toString() : QStringLiteral("000");
}

} // namespace view
} // namespace qx
