/*
 * Lets view tests run unattended through modal dialogs and on made-up screens. An event filter on
 * the application waits for a modal dialog to be shown, notes what it says and closes it with the
 * wanted result, while a timer bounds the wait; ModalAnswer is the handle through which a test
 * reads the outcome. ScopedScreens installs a screen layout for its lifetime, reinstalls it after
 * each change and puts the earlier one back when destroyed.
 */
#include "ViewSupport.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace qx {
namespace test {

// Watches the whole program for the next modal dialog shown.
class ModalAnswerer : public QObject {
    Q_OBJECT

  public:
    // The filter is active as soon as the object exists, so it must be made before the code that
    // opens the dialog, which usually blocks until the dialog closes.
    ModalAnswerer(int result, int timeoutMs) : m_result(result)
    {
        qApp->installEventFilter(this);
        m_watchdog.setSingleShot(true);
        connect(&m_watchdog, &QTimer::timeout, this, &ModalAnswerer::giveUp);
        m_watchdog.start(timeoutMs);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Works once: after the first match or the timeout, later dialogs pass through untouched.
        // Every path returns false, so the dialog still receives its own show event.
        if (!m_armed || event->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog == nullptr || !dialog->isWindow() || dialog->windowModality() == Qt::NonModal)
            return false;
        m_armed = false;
        m_watchdog.stop();
        // Answered once the dialog's own event loop runs.
        const QPointer<QDialog> target(dialog);
        // The guarded pointer covers a dialog deleted before the timer fires, and having this
        // object as context drops the call if the answerer goes first.
        QTimer::singleShot(0, this, [this, target] {
            if (!target.isNull())
                answer(target.data());
        });
        return false;
    }

    bool answered = false;
    bool timedOut = false;
    QString className, objectName, windowTitle, text;

  private:
    void record(QDialog* dialog)
    {
        className = QString::fromLatin1(dialog->metaObject()->className());
        objectName = dialog->objectName();
        windowTitle = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            text = box->text();
            return;
        }
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // isVisibleTo asks whether the label would show with the dialog, so labels hidden on
            // purpose are left out even if the dialog itself is not on screen.
            if (label->isVisibleTo(dialog) && !label->text().isEmpty())
                texts << label->text();
        }
        text = texts.join(QLatin1Char('\n'));
    }

    void answer(QDialog* dialog)
    {
        // Recorded before closing, because closing may delete the dialog or clear its contents.
        record(dialog);
        answered = true;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            // A message box is answered by clicking the matching button, so its clicked signals
            // and result follow as for a user. With QMessageBox::Yes the Yes button is clicked; if
            // the box has no such button, or the dialog is of another kind, done() gets the number
            // directly.
            if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(m_result))) {
                button->click();
                return;
            }
        }
        dialog->done(m_result);
    }

    // Also reaches a modal dialog that was already open when the answerer was made, whose show
    // event it missed. Closing it lets a blocked exec() return, so the test can report the timeout
    // rather than hang. timedOut is set even when no dialog is open.
    void giveUp()
    {
        if (!m_armed)
            return;
        m_armed = false;
        timedOut = true;
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        record(dialog);
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box != nullptr && box->escapeButton() != nullptr)
            box->escapeButton()->click();
        else
            dialog->done(QDialog::Rejected);
    }

    const int m_result;
    bool m_armed = true;
    QTimer m_watchdog;
};

ModalAnswer::ModalAnswer(QSharedPointer<ModalAnswerer> answerer) : m_answerer(std::move(answerer)) {}

bool ModalAnswer::answered() const
{
    return m_answerer->answered;
}

bool ModalAnswer::timedOut() const
{
    return m_answerer->timedOut;
}

QString ModalAnswer::className() const
{
    return m_answerer->className;
}

QString ModalAnswer::objectName() const
{
    return m_answerer->objectName;
}

QString ModalAnswer::windowTitle() const
{
    return m_answerer->windowTitle;
}

QString ModalAnswer::text() const
{
    return m_answerer->text;
}

ModalAnswer autoAnswerNextModal(int result, int timeoutMs)
{
    return ModalAnswer(QSharedPointer<ModalAnswerer>(new ModalAnswerer(result, timeoutMs)));
}

namespace {

// A copy, so the saved layout does not depend on what the pointer refers to later. Null means no
// test layout was set, and the destructor hands that null back.
std::unique_ptr<core::ScreenLayout> testLayoutNow()
{
    const core::ScreenLayout* layout = core::Screens::layoutForTesting();
    return std::unique_ptr<core::ScreenLayout>(layout != nullptr ? new core::ScreenLayout(*layout) : nullptr);
}

} // namespace

ScopedScreens::ScopedScreens(const QList<QRect>& geometries) : m_previous(testLayoutNow())
{
    // Each screen starts with its whole geometry available and 96 dpi; the cursor goes to the
    // first screen's top left corner. An empty list gives a layout without screens.
    for (const QRect& geometry : geometries) {
        core::ScreenInfo screen;
        screen.geometry = geometry;
        screen.available = geometry;
        screen.physicalDpiX = 96.0;
        m_layout.screens << screen;
    }
    if (!geometries.isEmpty())
        m_layout.cursor = geometries.first().topLeft();
    apply();
}

ScopedScreens::ScopedScreens(const core::ScreenLayout& layout) : m_layout(layout), m_previous(testLayoutNow())
{
    apply();
}

// Restores what was in force at construction, so nested scopes have to end in reverse order of
// their making.
ScopedScreens::~ScopedScreens()
{
    core::Screens::setLayoutForTesting(m_previous.get());
}

core::ScreenLayout ScopedScreens::current()
{
    return core::Screens::layout();
}

ScopedScreens& ScopedScreens::available(int screen, const QRect& area)
{
    // An index outside the list changes no screen: with two screens, 0 and 1 are accepted and 2 is
    // ignored.
    if (screen >= 0 && screen < m_layout.screens.size())
        m_layout.screens[screen].available = area;
    apply();
    return *this;
}

ScopedScreens& ScopedScreens::cursorAt(const QPoint& point)
{
    m_layout.cursor = point;
    apply();
    return *this;
}

ScopedScreens& ScopedScreens::dpi(double dotsPerInch)
{
    for (core::ScreenInfo& screen : m_layout.screens)
        screen.physicalDpiX = dotsPerInch;
    apply();
    return *this;
}

ScopedScreens& ScopedScreens::tray(bool available, const QRect& iconGeometry)
{
    m_layout.trayAvailable = available;
    m_layout.trayIconGeometry = iconGeometry;
    apply();
    return *this;
}

void ScopedScreens::apply()
{
    core::Screens::setLayoutForTesting(&m_layout);
}

} // namespace test
} // namespace qx

#include "ViewSupport.moc"
