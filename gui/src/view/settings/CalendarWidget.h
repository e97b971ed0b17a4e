#pragma once
// The date field of the absolute date filter: a QDateEdit shown as
// "dd/MM/yyyy" with a small button that opens the month calendar
// (GraphicalCalendarDialog). Dates cross its interface as text "yyyyMMdd".
//
// Its promises:
// - The field and the calendar show the same date. Each side announces only
//   a real change, so a date picked in the calendar reaches the field once
//   and comes back to the calendar without a second announcement; the
//   pop-up stays open.
// - signal_calendarSelected() once for every change of the field's date
//   (from setDate, typing, or the calendar) and once for every press of the
//   calendar button, even when no date changes.
// - setDate with a text that is not a valid date in the form "yyyyMMdd"
//   (empty, another form, an impossible day) changes nothing and emits
//   nothing; so does the date already shown.
// - Both start at today's date; neither sets a date range.
// - The button shows the pop-up (or hides it when it is shown) at the
//   designed place beside the settings window (below), moved as little as
//   needed to lie inside the available area of the screen that holds the
//   field.
// - Ownership: the field belongs to its Qt parent, the pop-up to the pop-up
//   parent (to the field itself when there is none); the field deletes the
//   pop-up when it goes first.
//
// Placement, as the settings window expects it: with R the pop-up parent,
// P the field's parent and G the parent of P (their geometries: left, top),
// hw the width of the pop-up's size hint,
//   in a pop-up window:  x = R.left + G.left + width + hw - 20,
//                        y = R.top + P.top + G.top + 80;
//   otherwise:           x = R.left + G.left + width + button width + hw + 50,
//                        y = R.top + P.top + G.top + 120.
// A missing widget counts as 0.
//
// Threads: the GUI thread only.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class CalendarWidget;
}

namespace qx {
namespace view {

class GraphicalCalendarDialog;

class CalendarWidget : public QWidget {
    Q_OBJECT

  public:
    CalendarWidget(QWidget* parent, QWidget* popupParent, bool inPopupWindow);
    ~CalendarWidget() override;

    QString getSelectedDate() const;
    void setDate(const QString& date);
    void initDate();

    GraphicalCalendarDialog* popup() const { return popup_; }

  signals:
    void signal_languageChanged();
    void signal_calendarSelected();

  public slots:
    // Re-reads the interface language (the pop-up's month and day names).
    void slot_localize();

  private slots:
    void slot_openCalendar();
    void slot_dateChanged();

  private:
    std::unique_ptr<Ui::CalendarWidget> ui_;
    QPointer<QWidget> popupParent_;
    QPointer<GraphicalCalendarDialog> popup_;
    bool inPopupWindow_;
};

} // namespace view
} // namespace qx
