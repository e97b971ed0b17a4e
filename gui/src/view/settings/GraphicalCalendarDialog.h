#pragma once
// The month calendar that the date field (CalendarWidget) opens: a pop-up
// window (Qt::Popup, closed by the toolkit when the user clicks outside it)
// holding one QCalendarWidget with no date range of its own.
//
// It announces a date only when the calendar's selection really changes
// (signal_dateChanged), and slot_changeDate selects a date without
// announcing it again when it is already selected, so that it and the date
// field can follow each other without a loop. slot_localize shows month and
// day names (and the first day of the week) in the interface language
// (AppActionController::getLanguage).
//
// Threads: the GUI thread only.

#include <QDate>
#include <QDialog>

#include <memory>

class QCalendarWidget;

namespace Ui {
class GraphicalCalendarDialog;
}

namespace qx {
namespace view {

class GraphicalCalendarDialog : public QDialog {
    Q_OBJECT

  public:
    explicit GraphicalCalendarDialog(QWidget* parent);
    ~GraphicalCalendarDialog() override;

    QCalendarWidget* calendar() const;

  signals:
    void signal_dateChanged(QDate date);

  public slots:
    void slot_changeDate(QDate date);
    void slot_dateChanged();
    void slot_localize();

  private:
    std::unique_ptr<Ui::GraphicalCalendarDialog> ui_;
};

} // namespace view
} // namespace qx
