#pragma once
// What the tests of windows share (every GUI test program links it through
// the shared test main).
//
// 1. Answering modal dialogs: autoAnswerNextModal(result)
//
//    A test that runs code calling exec() on a dialog, or showing a message
//    box, arms an answer first; the next modal QDialog shown anywhere in
//    the program (QDialog::exec, QMessageBox, a window-modal or
//    application-modal dialog) is answered as soon as its event loop runs:
//    - a QMessageBox is answered by clicking its button of the standard
//      button `result` (QMessageBox::Ok, ::Yes, ...), so that static helpers
//      such as QMessageBox::critical() see that button; without such a
//      button it is ended with done(result);
//    - any other dialog is ended with done(result) (QDialog::Accepted,
//      QDialog::Rejected, or a code of its own).
//    Only one dialog is answered per call; arm once per dialog expected.
//    Modal widgets that are not dialogs (the please-wait overlay) are left
//    alone.
//
//      qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
//      const int result = dialog.exec();          // returns Accepted at once
//      QVERIFY(answer.answered());
//      QCOMPARE(answer.text(), QString("..."));   // what the dialog showed
//
//    The returned handle records what the dialog showed when it was
//    answered: its class name, object name and window title, and its text
//    (a QMessageBox's text; otherwise the texts of its visible labels,
//    joined by line feeds). Dropping the last copy of an unused handle
//    disarms it, so an answer never leaks into a later test function.
//
//    Never a hang: an armed answer that sees no dialog within `timeoutMs`
//    (default 10 s) rejects whatever modal dialog is then active (QDialog
//    done(Rejected), a message box its Escape button) and reports
//    timedOut(), so an exec() the test did not expect still returns.
//
// 2. The screens: ScopedScreens
//
//    Views and controllers place windows through core::Screens (screen
//    geometries and available areas, physical resolution, the cursor, the
//    system tray). ScopedScreens replaces what they see for its own life and
//    puts back what was there before when it goes (nested ones end in the
//    reverse order of their making; without one, offscreen Qt has one
//    800x600 screen, the cursor at its origin and no tray):
//
//      qx::test::ScopedScreens screens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
//      screens.available(0, QRect(0, 32, 1920, 1048))   // a panel at the top
//             .cursorAt(QPoint(2000, 500))              // on the second monitor
//             .dpi(144)                                 // every screen
//             .tray(true, QRect(1880, 0, 22, 22));      // a tray icon at the top right
//
//    The first screen is the primary one. A screen's available area is its
//    whole geometry until set. ScopedScreens(ScopedScreens::current())
//    starts from the screens as they are (to change only the resolution, as
//    the program's start-up tests do).
//    The physical resolution is what AbstractAppController reads for its
//    small-font rule (above 120 dots per inch).
//
// Threads: the GUI thread only.

#include "core/Screens.h"

#include <QDialog>
#include <QList>
#include <QRect>
#include <QSharedPointer>
#include <QString>

#include <memory>

namespace qx {
namespace test {

class ModalAnswerer;

class ModalAnswer {
  public:
    explicit ModalAnswer(QSharedPointer<ModalAnswerer> answerer);

    bool answered() const;
    bool timedOut() const;
    QString className() const;
    QString objectName() const;
    QString windowTitle() const;
    QString text() const;

  private:
    QSharedPointer<ModalAnswerer> m_answerer;
};

ModalAnswer autoAnswerNextModal(int result, int timeoutMs = 10000);

class ScopedScreens {
  public:
    // Whole geometries; the first is the primary screen. The cursor starts
    // at the primary screen's origin, 96 dots per inch, no tray.
    explicit ScopedScreens(const QList<QRect>& geometries);
    ~ScopedScreens();
    ScopedScreens(const ScopedScreens&) = delete;
    ScopedScreens& operator=(const ScopedScreens&) = delete;

    // Qt's screens as they are now, to be changed.
    static core::ScreenLayout current();
    explicit ScopedScreens(const core::ScreenLayout& layout);

    ScopedScreens& available(int screen, const QRect& area);
    ScopedScreens& cursorAt(const QPoint& point);
    ScopedScreens& dpi(double dotsPerInch);
    ScopedScreens& tray(bool available, const QRect& iconGeometry = QRect());

    const core::ScreenLayout& layout() const { return m_layout; }

  private:
    void apply();

    core::ScreenLayout m_layout;
    std::unique_ptr<core::ScreenLayout> m_previous;
};

} // namespace test
} // namespace qx
