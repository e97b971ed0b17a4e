#include "view/settings/CalendarWidget.h"

#include "ui_CalendarWidget.h"

#include "core/Screens.h"
#include "view/settings/GraphicalCalendarDialog.h"

#include <QWindow>

namespace qx {
namespace view {

namespace {

const char kDateForm[] = "yyyyMMdd";

QRect geometryOf(const QWidget* widget)
{
    return widget ? widget->geometry() : QRect();
}

// The point moved as little as needed for a rectangle of that size to lie
// inside the area (its top-left corner wins when the area is too small).
QPoint keptInside(QPoint point, const QSize& size, const QRect& area)
{
    if (!area.isValid())
        return point;
    point.setX(qMax(area.left(), qMin(point.x(), area.right() + 1 - size.width())));
    point.setY(qMax(area.top(), qMin(point.y(), area.bottom() + 1 - size.height())));
    return point;
}

} // namespace

CalendarWidget::CalendarWidget(QWidget* parent, QWidget* popupParent, bool inPopupWindow)
    : QWidget(parent), ui_(new Ui::CalendarWidget), popupParent_(popupParent), inPopupWindow_(inPopupWindow)
{
    popup_ = new GraphicalCalendarDialog(popupParent ? popupParent : this);
    ui_->setupUi(this);
    initDate();

    connect(ui_->openCalButton, &QPushButton::clicked, this, &CalendarWidget::slot_openCalendar);
    connect(popup_.data(), &GraphicalCalendarDialog::signal_dateChanged, ui_->dateEdit, &QDateEdit::setDate);
    connect(ui_->dateEdit, &QDateEdit::dateChanged, popup_.data(), &GraphicalCalendarDialog::slot_changeDate);
    connect(ui_->dateEdit, &QDateEdit::dateChanged, this, &CalendarWidget::slot_dateChanged);
    connect(this, &CalendarWidget::signal_languageChanged, popup_.data(),
            &GraphicalCalendarDialog::slot_localize);
}

CalendarWidget::~CalendarWidget()
{
    // A pop-up that is a child of this widget goes with it anyway.
    delete popup_.data();
}

QString CalendarWidget::getSelectedDate() const
{
    return ui_->dateEdit->date().toString(QLatin1String(kDateForm));
}

void CalendarWidget::setDate(const QString& date)
{
    const QDate parsed = QDate::fromString(date, QLatin1String(kDateForm));
    if (parsed.isValid())
        ui_->dateEdit->setDate(parsed);
}

void CalendarWidget::initDate()
{
    ui_->dateEdit->setDate(QDate::currentDate());
}

void CalendarWidget::slot_localize()
{
    emit signal_languageChanged();
}

void CalendarWidget::slot_openCalendar()
{
    popup_->ensurePolished();
    const int hintWidth = popup_->sizeHint().width();
    const QRect r = geometryOf(popupParent_);
    QWidget* p = parentWidget();
    const QRect pg = geometryOf(p);
    const QRect g = geometryOf(p ? p->parentWidget() : nullptr);
    QPoint place;
    if (inPopupWindow_) {
        place = QPoint(r.left() + g.left() + width() + hintWidth - 20, r.top() + pg.top() + g.top() + 80);
    } else {
        place = QPoint(r.left() + g.left() + width() + ui_->openCalButton->width() + hintWidth + 50,
                       r.top() + pg.top() + g.top() + 120);
    }
    // The size it will show at, with whatever frame the window system gives
    // it (known once its window exists).
    popup_->winId();
    const QMargins frame = popup_->windowHandle() ? popup_->windowHandle()->frameMargins() : QMargins();
    const QSize size = popup_->size().expandedTo(popup_->minimumSizeHint()).grownBy(frame);
    popup_->move(keptInside(place, size, core::Screens::of(this).available));

    if (popup_->isVisible())
        popup_->hide();
    else
        popup_->show();
    emit signal_calendarSelected();
}

void CalendarWidget::slot_dateChanged()
{
    emit signal_calendarSelected();
}

} // namespace view
} // namespace qx
