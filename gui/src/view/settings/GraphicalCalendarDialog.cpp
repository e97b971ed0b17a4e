/*
 * Wraps a QCalendarWidget in a pop-up and passes its selection both ways: slot_changeDate() brings
 * a date in, signal_dateChanged() sends one out. Both go through the calendar's own selection, so
 * a new date set from outside is announced as well.
 */
#include "view/settings/GraphicalCalendarDialog.h"

#include "ui_GraphicalCalendarDialog.h"

#include "core/AppActionController.h"
#include "core/LanguageUtils.h"

namespace qx {
namespace view {

GraphicalCalendarDialog::GraphicalCalendarDialog(QWidget* parent)
    : QDialog(parent), ui_(new Ui::GraphicalCalendarDialog)
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Popup);
    // Selected before the connection below, so the starting date is not announced.
    ui_->calendarWidget->setSelectedDate(QDate::currentDate());
    connect(ui_->calendarWidget, &QCalendarWidget::selectionChanged, this,
            &GraphicalCalendarDialog::slot_dateChanged);
}

GraphicalCalendarDialog::~GraphicalCalendarDialog() = default;

QCalendarWidget* GraphicalCalendarDialog::calendar() const
{
    return ui_->calendarWidget;
}

void GraphicalCalendarDialog::slot_changeDate(QDate date)
{
    // QCalendarWidget emits selectionChanged only for a different date, which ends the round trip
    // with a listener that sends the same date back.
    ui_->calendarWidget->setSelectedDate(date);
}

void GraphicalCalendarDialog::slot_dateChanged()
{
    emit signal_dateChanged(ui_->calendarWidget->selectedDate());
}

void GraphicalCalendarDialog::slot_localize()
{
    const QString language = core::AppActionController::getInstance()->getLanguage();
    ui_->calendarWidget->setLocale(core::LanguageUtils::stringToLocale(language));
}

} // namespace view
} // namespace qx
