/*
 * Shows one notification window and runs its fade-in, waiting time and fade-out with a state
 * machine, one timer and one opacity animation. Showing the window leads to signal_show, which
 * starts the fade-in; the end of that fade starts the timer, and its timeout starts the fade-out,
 * whose end closes the window. Both fades share the same animation, so the slots rewire its
 * finished signal from starting the timer to closing. A press or the close button cuts this short
 * through close, which reports the id once.
 */
#include "view/tray/CustomSystray.h"

#include "core/Screens.h"
#include "ui_CustomSystray.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>
#include <QTimer>
#include <QUrl>

namespace qx {
namespace view {

CustomSystray::CustomSystray(const QString& title, const QString& text, SysTrayType type, int id,
                             const QPoint& position, int durationMs, QWidget*)
    : QWidget(nullptr), ui_(new Ui::CustomSystray), title_(title), text_(text), type_(type), id_(id),
      duration_(durationMs), position_(position)
{
    // A tool window the window manager leaves alone, so that it stands
    // exactly in its slot, above the others, without taking the focus.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    ui_->setupUi(this);
    // The size from the form is noted before initGraphic resizes the window, because initGraphic
    // compares the new width with it.
    formWidth_ = width();
    formHeight_ = height();
    setGeometry(QRect(position_, QSize(formWidth_, formHeight_)));
    visibleTimer_ = new QTimer(this);
    visibleTimer_->setSingleShot(true);
    clicked_ = false;
    initGraphic();

    // No start or end value is set: the state machine fills them in from the opacity assigned to
    // the state being entered.
    opacityAnimation_ = new QPropertyAnimation(this, "windowOpacity", this);
    opacityAnimation_->setDuration(animDuration_);
    stateMachine_ = new QStateMachine(this);
    showState_ = new QState(stateMachine_);
    visibleState_ = new QState(stateMachine_);
    disappearState_ = new QState(stateMachine_);
    showState_->assignProperty(this, "windowOpacity", 0.0);
    visibleState_->assignProperty(this, "windowOpacity", 1.0);
    disappearState_->assignProperty(this, "windowOpacity", 0.0);
    stateMachine_->setInitialState(showState_);
    showState_->addTransition(this, &CustomSystray::signal_show, visibleState_)->addAnimation(opacityAnimation_);
    visibleState_->addTransition(visibleTimer_, &QTimer::timeout, disappearState_)->addAnimation(opacityAnimation_);
    // The machine enters its first state only once the event loop runs, so the connections made
    // below still catch that entry.
    stateMachine_->start();

    connect(showState_, &QState::entered, this, &CustomSystray::slot_showState);
    connect(visibleTimer_, &QTimer::timeout, this, &CustomSystray::slot_visibleState);
    connect(disappearState_, &QState::entered, this, &CustomSystray::slot_disappearState);
    connect(ui_->closeNotifButton, &QPushButton::clicked, this, &CustomSystray::close);
    connect(ui_->msg, &QLabel::linkHovered, this, &CustomSystray::slot_linkHovered);
    ui_->msg->installEventFilter(this);
}

// Defined here, where Ui::CustomSystray is a complete type, as the unique_ptr needs for deleting
// it.
CustomSystray::~CustomSystray() = default;

void CustomSystray::initGraphic()
{
    // The edition's sheet sets the fonts the size is measured with.
    ensurePolished();
    setWindowOpacity(0.0);
    ui_->msg->setText(text_);
    ui_->msg->adjustSize();
    // A wrapped message is as tall as its lines at the form's width.
    const QSize hint = sizeHint();
    const int height = layout()->hasHeightForWidth() ? qMax(hint.height(), layout()->totalHeightForWidth(hint.width()))
                                                     : hint.height();
    setFixedSize(hint.width(), height);
    // A pop-up grown wider than its form on the right half of its screen
    // keeps its right edge in place.
    const core::ScreenInfo screen = core::Screens::at(position_);
    // With a form 300 wide that has grown to 340, the window moves 40 to the left.
    if (position_.x() > screen.geometry.center().x() && width() > formWidth_)
        move(x() - (width() - formWidth_), y());
    ui_->title->setText(title_);
    ui_->msg->setWordWrap(true);
    QString picture;
    // A kind not named here gets no picture, only the two common style rules.
    if (type_ == SYSTRAY_ERROR)
        picture = QStringLiteral("background-image : url(:/res/images/notif/notif-fail.png);");
    else if (type_ == SYSTRAY_INFORMATION || type_ == SYSTRAY_WARNING || type_ == SYSTRAY_ONLINE)
        picture = QStringLiteral("background-image:url(:/res/images/notif/notif-check.png);");
    ui_->statusImg->setStyleSheet(picture + QStringLiteral("background-repeat : no-repeat;background-color : none;"));
    // Keeps a press that the button doesn't handle from reaching mousePressEvent and counting as a
    // click.
    ui_->closeNotifButton->setAttribute(Qt::WA_NoMousePropagation);
}

void CustomSystray::addCustomizableFields(QLayout* layout)
{
    // The inserted layout belongs to the zone from then on.
    if (layout)
        ui_->customizableZone->insertLayout(0, layout);
}

void CustomSystray::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Having this object as context drops the call if the pop-up is deleted first.
    QTimer::singleShot(animDuration_, this, &CustomSystray::signal_show);
}

void CustomSystray::slot_showState()
{
    // For a duration of 5000 the interval is 5500: shown at 0, fading in from 500 to 1000, timeout
    // at 6500, closed at 7000.
    visibleTimer_->setInterval(duration_ + animDuration_);
    connect(opacityAnimation_, &QPropertyAnimation::finished, visibleTimer_, QOverload<>::of(&QTimer::start));
}

void CustomSystray::slot_visibleState()
{
    // Undone before the fade-out ends, so that its finished signal doesn't start the timer again.
    disconnect(visibleTimer_, &QTimer::timeout, this, &CustomSystray::slot_visibleState);
    disconnect(opacityAnimation_, &QPropertyAnimation::finished, visibleTimer_, QOverload<>::of(&QTimer::start));
}

void CustomSystray::slot_disappearState()
{
    connect(opacityAnimation_, &QPropertyAnimation::finished, this, &CustomSystray::close);
}

void CustomSystray::slot_linkHovered(const QString& pLink)
{
    // QLabel reports an empty string when the mouse leaves a link, so link_ names only the link
    // currently under it.
    link_ = pLink;
}

// Hides QWidget::close, which isn't virtual: a call through a QWidget pointer bypasses this method
// and emits no signal_closed.
bool CustomSystray::close()
{
    stateMachine_->stop();
    opacityAnimation_->stop();
    visibleTimer_->stop();
    if (!closed_) {
        // Set before the signal, so that a receiver calling close again causes no second report.
        closed_ = true;
        emit signal_closed(id_);
    }
    return QWidget::close();
}

void CustomSystray::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    pressed();
}

bool CustomSystray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->msg && event->type() == QEvent::MouseButtonPress) {
        pressed();
        // The label never sees the press, so it can't act on the link as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomSystray::pressed()
{
    if (!clicked_) {
        // Set first, so a press arriving while the signal or the link is being handled isn't
        // counted again.
        clicked_ = true;
        emit signal_ballonClicked(type_);
        const QUrl url(link_);
        // Another scheme, such as file, still counts as a click but opens nothing.
        if (!link_.isEmpty() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(url);
        stateMachine_->stop();
    }
    close();
}

} // namespace view
} // namespace qx
