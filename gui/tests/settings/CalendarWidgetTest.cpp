// The date field and its calendar pop-up: dates as "yyyyMMdd", the field
// and the calendar in step without a loop, the one announcement per change
// or button press, the interface language's month names, and a pop-up kept
// on the screen of the field.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "core/AppActionController.h"
#include "fakeengine/FakeEngine.h"
#include "view/settings/CalendarWidget.h"
#include "view/settings/GraphicalCalendarDialog.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

using qx::view::CalendarWidget;
using qx::view::GraphicalCalendarDialog;

namespace calendartest {

// The settings window as the date field sees it: a window (the pop-up
// parent), the frame of the date choices in it, and calWidgetFrame inside
// that frame, which holds the field.
struct Host {
    // The fixed geometries matter beyond the look: popupPlacedBesideTheWindow() computes the
    // expected position from 10 and 150, where dates lies in the window, and 30, the frame's
    // height offset in dates. Change them together.
    explicit Host(bool inPopupWindow = true)
    {
        window.reset(new QWidget);
        window->resize(500, 300);
        dates = new QWidget(window.get());
        dates->setGeometry(10, 150, 480, 120);
        frame = new QWidget(dates);
        frame->setGeometry(40, 30, 175, 32);
        // The field gets two parents of different kinds: frame is its own parent widget, while the
        // window is handed over as the parent for its pop-up.
        field = new CalendarWidget(frame, window.get(), inPopupWindow);
    }

    // The parts are found by object name, and the tests use the result without a null check, so
    // renaming one in the form crashes them instead of failing a comparison.
    QDateEdit* edit() const { return field->findChild<QDateEdit*>("dateEdit"); }
    QPushButton* button() const { return field->findChild<QPushButton*>("openCalButton"); }
    QCalendarWidget* calendar() const { return field->popup()->calendar(); }

    // Only the window is held by a smart pointer. The raw pointers below belong to Qt's parent and
    // child tree, so they dangle once the window or the frame is deleted.
    std::unique_ptr<QWidget> window;
    QWidget* dates = nullptr;
    QWidget* frame = nullptr;
    CalendarWidget* field = nullptr;
};

} // namespace calendartest

using calendartest::Host;

class CalendarWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void formsAsDesigned();
    void todayAsEightDigits();
    void setDate_data();
    void setDate();
    void dateTypedInTheField();
    void datePickedInThePopup();
    void buttonSignalsWithoutAChange();
    void interfaceLanguageNamesTheMonths();
    void popupPlacedBesideTheWindow_data();
    void popupPlacedBesideTheWindow();
    void eachPartHasOneOwner();
};

// Qt Test runs this before each test function and again before each data row, so no row starts
// with what an earlier one left in the fake engine.
void CalendarWidgetTest::init()
{
    qx::fake::reset();
}

void CalendarWidgetTest::formsAsDesigned()
{
    Host host;
    QCOMPARE(host.field->objectName(), QString("CalendarWidget"));
    QCOMPARE(host.edit()->displayFormat(), QString("dd/MM/yyyy"));
    QCOMPARE(host.button()->size(), QSize(18, 18));
    QCOMPARE(host.button()->iconSize(), QSize(18, 18));
    QVERIFY(host.button()->isFlat());
    QVERIFY(host.button()->text().isEmpty());
    QCOMPARE(host.button()->styleSheet(), QString("border : none"));
    GraphicalCalendarDialog* popup = host.field->popup();
    QCOMPARE(popup->objectName(), QString("GraphicalCalendarDialog"));
    // The mask keeps the window type and drops the hint bits, so an extra hint such as a frameless
    // one would not break this comparison.
    QCOMPARE(popup->windowFlags() & Qt::WindowType_Mask, Qt::Popup);
    QCOMPARE(popup->parentWidget(), host.window.get());
    QVERIFY(popup->windowTitle().isEmpty());
    QVERIFY(!popup->isVisible());
    // Neither side narrows the toolkit's range of dates.
    QCOMPARE(host.edit()->minimumDate(), QDateEdit().minimumDate());
    // The limits are compared with those of a freshly built widget rather than with written dates,
    // so the check holds whatever defaults the Qt in use has.
    QCOMPARE(host.edit()->maximumDate(), QDateEdit().maximumDate());
    QCOMPARE(host.calendar()->minimumDate(), QCalendarWidget().minimumDate());
    QCOMPARE(host.calendar()->maximumDate(), QCalendarWidget().maximumDate());
}

void CalendarWidgetTest::todayAsEightDigits()
{
    Host host;
    const QDate today = QDate::currentDate();
    const QString text = host.field->getSelectedDate();
    QVERIFY2(QRegularExpression("^\\d{8}$").match(text).hasMatch(), qPrintable(text));
    // The expected text is put together from numbers padded with zeros, not by a QDate format: 5
    // March 2024 gives "2024", "03" and "05", so "20240305".
    QCOMPARE(text, QString("%1%2%3")
                       .arg(today.year(), 4, 10, QChar('0'))
                       .arg(today.month(), 2, 10, QChar('0'))
                       .arg(today.day(), 2, 10, QChar('0')));
    QCOMPARE(host.calendar()->selectedDate(), today);
}

// Each row starts from 15/03/2024, set in setDate(), so a refused input is one that still shows
// that date and announces nothing. The announced column serves for both the field's signal and the
// calendar's.
void CalendarWidgetTest::setDate_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("announced");
    QTest::newRow("another date") << "20231225"
                                  << "25/12/2023" << 1;
    QTest::newRow("a leap day") << "20240229"
                                << "29/02/2024" << 1;
    QTest::newRow("the same date") << "20240315"
                                   << "15/03/2024" << 0;
    QTest::newRow("empty") << ""
                           << "15/03/2024" << 0;
    QTest::newRow("another form") << "2023-01-05"
                                  << "15/03/2024" << 0;
    // Eight digits alone are not enough: February 2023 has 28 days, so this text has the right
    // form but names no date.
    QTest::newRow("an impossible day") << "20230230"
                                       << "15/03/2024" << 0;
    QTest::newRow("too long") << "202403150"
                              << "15/03/2024" << 0;
}

void CalendarWidgetTest::setDate()
{
    QFETCH(QString, given);
    QFETCH(QString, shown);
    QFETCH(int, announced);
    Host host;
    // The starting date is set before the spies are attached, so its own announcement is not
    // counted.
    host.field->setDate("20240315");
    QSignalSpy selected(host.field, &CalendarWidget::signal_calendarSelected);
    QSignalSpy picked(host.field->popup(), &GraphicalCalendarDialog::signal_dateChanged);

    host.field->setDate(given);

    QCOMPARE(host.edit()->text(), shown);
    // One column gives all three expectations: "25/12/2023" is parsed to a date for the calendar
    // and formatted back to "20231225" for getSelectedDate().
    const QDate expected = QDate::fromString(shown, "dd/MM/yyyy");
    QCOMPARE(host.calendar()->selectedDate(), expected);
    QCOMPARE(host.field->getSelectedDate(), expected.toString("yyyyMMdd"));
    QCOMPARE(selected.count(), announced);
    // The calendar announces its new selection at most once: no loop.
    QCOMPARE(picked.count(), announced);
}

void CalendarWidgetTest::dateTypedInTheField()
{
    Host host;
    host.field->setDate("20240315");
    QSignalSpy selected(host.field, &CalendarWidget::signal_calendarSelected);
    host.edit()->setFocus();
    // The up key steps the section that is selected. With the day selected 15 becomes 16; with the
    // month selected the result would be 15/04/2024.
    host.edit()->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClick(host.edit(), Qt::Key_Up);
    QCOMPARE(host.field->getSelectedDate(), QString("20240316"));
    QCOMPARE(host.calendar()->selectedDate(), QDate(2024, 3, 16));
    QCOMPARE(selected.count(), 1);
}

void CalendarWidgetTest::datePickedInThePopup()
{
    Host host;
    host.field->setDate("20240315");
    host.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window.get()));
    QTest::mouseClick(host.button(), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(host.field->popup()));
    // The spy is created only after the pop-up is open, because the button press announces too and
    // would make the count 2.
    QSignalSpy selected(host.field, &CalendarWidget::signal_calendarSelected);

    // The user moves to the next day in the calendar's table.
    QTableView* days = host.calendar()->findChild<QTableView*>();
    // The table is an inner part of QCalendarWidget without public access, so it is looked up by
    // type and checked before use.
    QVERIFY(days);
    QTest::keyClick(days, Qt::Key_Right);

    QCOMPARE(host.calendar()->selectedDate(), QDate(2024, 3, 16));
    QCOMPARE(host.edit()->text(), QString("16/03/2024"));
    QCOMPARE(selected.count(), 1);
    // Moving the selection must not close the pop-up; the user can go on to another day.
    QVERIFY(host.field->popup()->isVisible());
}

void CalendarWidgetTest::buttonSignalsWithoutAChange()
{
    Host host;
    host.field->setDate("20240315");
    host.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window.get()));
    QSignalSpy selected(host.field, &CalendarWidget::signal_calendarSelected);

    QTest::mouseClick(host.button(), Qt::LeftButton);
    QVERIFY(host.field->popup()->isVisible());
    // No date has changed since the spy was attached, so this one signal comes from the button
    // press itself.
    QCOMPARE(selected.count(), 1);
    // The button again hides it (the toolkit also hides it on a click
    // elsewhere), and announces once more.
    host.button()->click();
    QVERIFY(!host.field->popup()->isVisible());
    QCOMPARE(selected.count(), 2);
    QCOMPARE(host.field->getSelectedDate(), QString("20240315"));
}

void CalendarWidgetTest::interfaceLanguageNamesTheMonths()
{
    Host host;
    host.field->setDate("20240315");
    QToolButton* month = host.calendar()->findChild<QToolButton*>("qt_calendar_monthbutton");
    // The button name is internal to Qt's calendar, not part of its documented interface, so a Qt
    // that names it otherwise stops the test here rather than on a null pointer.
    QVERIFY(month);

    qx::core::AppActionController::getInstance()->setLanguage("FR");
    // The slot is called by hand, so the test says nothing about whether a language change reaches
    // the field by itself.
    host.field->slot_localize();

    const QLocale french(QLocale::French);
    QCOMPARE(host.calendar()->locale().language(), QLocale::French);
    // The month stands alone on the button, hence the standalone name; languages that inflect
    // month names have a different form for use within a date.
    QCOMPARE(month->text(), french.standaloneMonthName(3));
    QCOMPARE(host.calendar()->firstDayOfWeek(), Qt::Monday);
    // The field keeps its own form.
    QCOMPARE(host.edit()->displayFormat(), QString("dd/MM/yyyy"));
    QCOMPARE(host.edit()->text(), QString("15/03/2024"));

    // Going back to English shows that the slot replaces an earlier choice and does not merely
    // fill in a missing one.
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    host.field->slot_localize();
    QCOMPARE(host.calendar()->locale().language(), QLocale::English);
    QCOMPARE(month->text(), QLocale(QLocale::English).standaloneMonthName(3));
}

void CalendarWidgetTest::popupPlacedBesideTheWindow_data()
{
    QTest::addColumn<bool>("inPopupWindow");
    QTest::addColumn<QPoint>("windowAt");
    QTest::addColumn<bool>("asDesigned");
    QTest::newRow("settings window, room enough") << true << QPoint(100, 100) << true;
    QTest::newRow("panel in a window, room enough") << false << QPoint(100, 100) << true;
    // The left edge at 1100 puts the designed x at 1100 + 10 + 165 + hw - 20 = 1255 + hw, beyond
    // the 1280 pixels of the screen for any real calendar width, so the pop-up has to be moved.
    QTest::newRow("window at the right edge") << true << QPoint(1100, 100) << false;
    // Here both directions overflow: x would be 1243 + hw and y 700 + 30 + 150 + 120 = 1000, below
    // the available 770.
    QTest::newRow("window at the bottom right") << false << QPoint(1000, 700) << false;
}

void CalendarWidgetTest::popupPlacedBesideTheWindow()
{
    QFETCH(bool, inPopupWindow);
    QFETCH(QPoint, windowAt);
    QFETCH(bool, asDesigned);
    qx::test::ScopedScreens screens({QRect(0, 0, 1280, 800)});
    // The available area is 30 pixels shorter than the screen, so a pop-up fitted to the full
    // screen height instead would be caught in the last row.
    const QRect available(0, 0, 1280, 770);
    screens.available(0, available);
    // The screens are set up before any widget exists, and since locals are destroyed in reverse
    // order, the widgets are gone before the screens are put back.
    Host host(inPopupWindow);
    host.window->move(windowAt);
    host.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(host.window.get()));

    host.button()->click();

    GraphicalCalendarDialog* popup = host.field->popup();
    QVERIFY(popup->isVisible());
    // The geometry is read back after showing, because move() places the window's frame while
    // geometry() leaves the frame out.
    const QRect window = host.window->geometry();
    const int hw = popup->sizeHint().width();
    // For a window at 100,100 in the settings case this gives x = 255 + hw and y = 360.
    const QPoint designed =
        inPopupWindow ? QPoint(window.left() + 10 + 165 + hw - 20, window.top() + 30 + 150 + 80)
                      : QPoint(window.left() + 10 + 165 + 18 + hw + 50, window.top() + 30 + 150 + 120);
    // Where the window system put the frame (an offscreen window has one).
    const QMargins margins = popup->windowHandle()->frameMargins();
    const QRect placed = popup->geometry().marginsAdded(margins);
    // Only the rows with room fix the exact point. For the others the test leaves the position
    // open and asks just that the pop-up, frame included, lies in the available area.
    if (asDesigned)
        QCOMPARE(popup->geometry().topLeft(), designed);
    QVERIFY2(
        available.contains(placed),
        qPrintable(
            QString("%1,%2 %3x%4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
}

void CalendarWidgetTest::eachPartHasOneOwner()
{
    // The pop-up goes with its parent window, the field with its frame,
    // whichever goes first.
    {
        Host host;
        // QPointer turns null when its object is deleted, which lets the test see a deletion
        // without touching freed memory.
        QPointer<GraphicalCalendarDialog> popup = host.field->popup();
        QPointer<CalendarWidget> field = host.field;
        // The frame takes the field with it as its child. The pop-up is a child of the window,
        // which is still alive, so it goes only if the field deletes it.
        delete host.frame;
        QVERIFY(field.isNull());
        QVERIFY(popup.isNull());
    }
    {
        Host host;
        QPointer<GraphicalCalendarDialog> popup = host.field->popup();
        QPointer<CalendarWidget> field = host.field;
        // Now the window deletes both branches, the pop-up directly and the field through dates
        // and frame. Neither may be deleted a second time by the other.
        host.window.reset();
        QVERIFY(field.isNull());
        QVERIFY(popup.isNull());
    }
    {
        // Without a pop-up parent the field holds its pop-up itself.
        std::unique_ptr<CalendarWidget> alone(new CalendarWidget(nullptr, nullptr, false));
        QPointer<GraphicalCalendarDialog> popup = alone->popup();
        // QCOMPARE needs both sides to have the same type, hence the cast to the base class.
        QCOMPARE(popup->parentWidget(), static_cast<QWidget*>(alone.get()));
        alone.reset();
        QVERIFY(popup.isNull());
    }
}

// The class with Q_OBJECT is declared in a .cpp, so its moc output must be included below, after
// the declaration.
QX_TEST_CLASS(CalendarWidgetTest)

#include "CalendarWidgetTest.moc"
