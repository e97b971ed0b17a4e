// The helpers of window tests: answering the next modal dialog, and the
// screens seen through core::Screens.
#include "support/ViewSupport.h"
#include "support/QxTest.h"

#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using qx::core::Screens;
using qx::test::ScopedScreens;

// Exercises the window test helpers against real Qt dialogs and windows. An answer is armed first,
// the dialog then runs its own event loop, and the ModalAnswer object tells afterwards whether it
// acted and what it saw. The screen tests put a made-up layout in place for a scope and ask
// Screens about it. Both helpers are tied to the lifetime of their object, so scopes and
// declaration order matter throughout.
class ViewSupportTest : public QObject {
    Q_OBJECT

  private slots:
    void answersAMessageBoxWithItsButton();
    void answersADialogAndRecordsWhatItShowed();
    void aDroppedAnswerAnswersNothing();
    void aDialogThatNeverComesGivesUpBounded();
    void screensAreReplacedAndRestoredInOrder();
    void pointsAndWidgetsFindTheirScreen();
};

void ViewSupportTest::answersAMessageBoxWithItsButton()
{
    // Armed before the box opens, because question() blocks until the box is closed and nothing
    // after it could press a button.
    const qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QMessageBox::No);
    const QMessageBox::StandardButton chosen =
        QMessageBox::question(nullptr, "Title", "Go on?", QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(chosen, QMessageBox::No);
    QVERIFY(answer.answered());
    QVERIFY(!answer.timedOut());
    QCOMPARE(answer.className(), QString("QMessageBox"));
    QCOMPARE(answer.windowTitle(), QString("Title"));
    QCOMPARE(answer.text(), QString("Go on?"));
}

void ViewSupportTest::answersADialogAndRecordsWhatItShowed()
{
    QDialog dialog;
    dialog.setObjectName("asking");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("first"));
    layout->addWidget(new QLabel("second"));
    auto* hidden = new QLabel("hidden");
    layout->addWidget(hidden);
    // Hidden explicitly, so showing the dialog does not bring the label back. The recorded text
    // then joins just the two visible labels, in layout order, with a line break between them.
    hidden->hide();
    const qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(answer.answered());
    QCOMPARE(answer.objectName(), QString("asking"));
    QCOMPARE(answer.text(), QString("first\nsecond"));
}

void ViewSupportTest::aDroppedAnswerAnswersNothing()
{
    {
        // Leaving the block destroys the armed answer and so withdraws it. Were it still waiting,
        // it could close the dialog below with Accepted before the second answer gave Rejected.
        const qx::test::ModalAnswer dropped = qx::test::autoAnswerNextModal(QDialog::Accepted);
    }
    const qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Rejected);
    QDialog dialog;
    dialog.setResult(QDialog::Accepted);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    // Rejected is 0, which is also what exec() gives for a dialog closed in other ways, so this
    // check is what ties the result to the armed answer.
    QVERIFY(answer.answered());

    // Non-modal windows are left alone.
    const qx::test::ModalAnswer unused = qx::test::autoAnswerNextModal(QDialog::Accepted);
    QDialog modeless;
    modeless.show();
    // Passes of the event loop give the armed answer a chance to look at the window and wrongly
    // close it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(modeless.isVisible());
    QVERIFY(!unused.answered());
}

void ViewSupportTest::aDialogThatNeverComesGivesUpBounded()
{
    // A modal dialog already up when the answer is armed is never "next".
    QDialog dialog;
    // Setting the modality and calling show() gives a modal dialog without blocking, so the answer
    // can be armed while the dialog is already up.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    const qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 50);
    // Waiting here runs the event loop, which the 50 ms limit needs to expire. Giving up also
    // closes the modal dialog that is still open, so a blocked exec() would return instead of
    // hanging the test.
    QTRY_VERIFY(answer.timedOut());
    QVERIFY(!answer.answered());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void ViewSupportTest::screensAreReplacedAndRestoredInOrder()
{
    // Null means no replacement layout is in place; the same check after the block shows that the
    // outermost scope cleans up fully.
    QCOMPARE(Screens::layoutForTesting(), nullptr);
    // Offscreen Qt has one screen of 800 x 600.
    QCOMPARE(Screens::primary().geometry, QRect(0, 0, 800, 600));
    {
        ScopedScreens outer({QRect(0, 0, 1920, 1080)});
        outer.dpi(144).tray(true, QRect(1880, 0, 22, 22));
        QCOMPARE(Screens::primary().physicalDpiX, 144.0);
        QVERIFY(Screens::systemTrayAvailable());
        QCOMPARE(Screens::trayIconGeometry(nullptr), QRect(1880, 0, 22, 22));
        {
            // The inner layout replaces the outer one as a whole: it names no tray, so the outer
            // tray is not seen through it. When it goes, the outer geometry and its 144 dpi are
            // back.
            ScopedScreens inner({QRect(0, 0, 1024, 767)});
            QCOMPARE(Screens::primary().geometry, QRect(0, 0, 1024, 767));
            QVERIFY(!Screens::systemTrayAvailable());
        }
        QCOMPARE(Screens::primary().geometry, QRect(0, 0, 1920, 1080));
        QCOMPARE(Screens::primary().physicalDpiX, 144.0);
    }
    QCOMPARE(Screens::layoutForTesting(), nullptr);
    QCOMPARE(Screens::primary().geometry, QRect(0, 0, 800, 600));

    // Changing only the resolution keeps Qt's screens.
    ScopedScreens current(ScopedScreens::current());
    current.dpi(200);
    QCOMPARE(Screens::primary().geometry, QRect(0, 0, 800, 600));
    QCOMPARE(Screens::primary().physicalDpiX, 200.0);
}

void ViewSupportTest::pointsAndWidgetsFindTheirScreen()
{
    ScopedScreens screens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    // The second screen covers x from 1920 to 3199, so a cursor at x 2000 is on it. Its available
    // area leaves out a strip of 30 at the top: 30 + 994 = 1024.
    screens.available(1, QRect(1920, 30, 1280, 994)).cursorAt(QPoint(2000, 500));
    QCOMPARE(Screens::underCursor().geometry, QRect(1920, 0, 1280, 1024));
    QCOMPARE(Screens::underCursor().available, QRect(1920, 30, 1280, 994));
    QCOMPARE(Screens::cursorPos(), QPoint(2000, 500));
    // Nowhere: the primary screen.
    QCOMPARE(Screens::at(QPoint(-50, -50)).geometry, QRect(0, 0, 1920, 1080));

    QWidget window;
    window.setGeometry(2500, 100, 400, 300);
    QCOMPARE(Screens::of(&window).geometry, QRect(1920, 0, 1280, 1024));
    // The window is 400 wide, so from x 1700 it has 220 columns on the first screen and 180 on the
    // second.
    window.move(1700, 100); // mostly on the primary screen
    QCOMPARE(Screens::of(&window).geometry, QRect(0, 0, 1920, 1080));
}

QX_TEST_CLASS(ViewSupportTest)
#include "ViewSupportTest.moc"
