// The please-wait overlay in the shipped edition: its shape and texts,
// where it centres (over a visible window, else on the cursor's screen with
// that screen's origin), its Stop button, the keys it swallows; and the
// frame's overlay slots.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/EditionSupport.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/frame/QxWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::test::ScopedScreens;
using qx::view::PleaseWaitDialog;
using qx::view::QxWindow;

// Builds a PleaseWaitDialog in each test but the last, shows it where the test needs it on screen,
// and compares geometry, texts and visibility with fixed numbers or with the branding picture.
// QtTest runs init() before each test function and each data row, so no test may rely on state
// another one left. centres_data() feeds centres() one row at a time. The last test reaches the
// overlay through QxWindow's slots, which must lead to the same centring rule with the frame as
// the window.
class PleaseWaitTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void takesThePicturesSizeAndShape();
    void centres_data();
    void centres();
    void stopButtonShowsOnlyWhenAsked();
    void stopIsReported();
    void escapeIsSwallowed();
    void localizeTranslatesAgain();
    void theFrameCentresItsOverlayOverItself();
};

void PleaseWaitTest::init()
{
    // The answer that localizeTranslatesAgain() installs must not reach another test, because the
    // other expected texts are spelled T(key).
    qx::fake::reset();
    edition::make("LOCKVANEBRELLON");
}

void PleaseWaitTest::takesThePicturesSizeAndShape()
{
    PleaseWaitDialog overlay;
    const QPixmap picture(qx::branding::BrandingSingleton::getBranding()->getPleaseWait());
    // A picture that failed to load would measure 0 x 0, and the comparisons with its size would
    // then say nothing useful.
    QVERIFY(!picture.isNull());
    QCOMPARE(overlay.size(), picture.size());
    QCOMPARE(overlay.objectName(), QString("pleaseWait"));
    // The rounded corners are cut away; the middle belongs to the window.
    QVERIFY(!overlay.mask().contains(QPoint(0, 0)));
    // This also proves that a mask is set at all: an empty region contains no point, so the corner
    // check alone would pass without one.
    QVERIFY(overlay.mask().contains(QPoint(overlay.width() / 2, overlay.height() / 2)));
    QVERIFY(overlay.isWindow());
    QCOMPARE(overlay.windowModality(), Qt::ApplicationModal);
    QVERIFY(overlay.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(overlay.isHidden());
    auto* text = overlay.findChild<QLabel*>("pleaseWaitTxt");
    QCOMPARE(text->text(), QString("T(QT_SYNC_IHM_PLEASE_WAIT_GENERAL)"));
    QCOMPARE(text->geometry(), QRect(0, 15, picture.width(), 50));
    // The Stop button lies inside the picture.
    QVERIFY(QRect(QPoint(0, 0), picture.size()).contains(overlay.stopButton()->geometry()));
    QCOMPARE(overlay.stopButton()->geometry(), QRect(330, 205, 75, 30));
    QCOMPARE(overlay.stopButton()->text(), QString("T(QT_SYNC_IHM_DIALOG_STOP)"));
}

void PleaseWaitTest::centres_data()
{
    QTest::addColumn<bool>("overWindow");
    QTest::addColumn<QPoint>("cursor");
    QTest::addColumn<QRect>("target");
    // Over a visible window; on the cursor's screen otherwise, within its
    // available area (a panel at the left of the second screen).
    QTest::newRow("over a visible window") << true << QPoint(10, 10) << QRect(300, 200, 640, 480);
    QTest::newRow("cursor on the primary screen") << false << QPoint(10, 10) << QRect(0, 0, 1920, 1080);
    QTest::newRow("cursor on a screen at (1920, 0)")
        << false << QPoint(2500, 300) << QRect(1920 + 48, 0, 1280 - 48, 1024);
}

void PleaseWaitTest::centres()
{
    QFETCH(bool, overWindow);
    QFETCH(QPoint, cursor);
    QFETCH(QRect, target);
    ScopedScreens screens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)});
    // In the third row the panel takes 48 pixels, so the area starts at x = 1968 and is 1232 wide.
    // Its centre is (1968 + 616, 512) = (2584, 512); centring on the full screen would give x =
    // 2560.
    screens.available(1, QRect(1920 + 48, 0, 1280 - 48, 1024)).cursorAt(cursor);
    // The window has its geometry in every row but is shown only in the first. Its centre is (620,
    // 440) and the primary screen's is (960, 540), so using the geometry of a hidden window would
    // fail the second row.
    QWidget window;
    window.setGeometry(300, 200, 640, 480);
    if (overWindow) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    PleaseWaitDialog overlay;
    overlay.setParentGeometry(&window)->showPleaseWait(false);
    QVERIFY(overlay.isVisible());
    QCOMPARE(overlay.pos(), QPoint(target.x() + target.width() / 2 - overlay.width() / 2,
                                   target.y() + target.height() / 2 - overlay.height() / 2));
    QVERIFY(target.contains(overlay.geometry()));
}

void PleaseWaitTest::stopButtonShowsOnlyWhenAsked()
{
    PleaseWaitDialog overlay;
    overlay.showPleaseWait(true);
    QVERIFY(overlay.stopButton()->isVisible());
    overlay.hide();
    // This show follows one with the button, so it has to undo that state and cannot lean on how
    // the overlay was constructed.
    overlay.showPleaseWait(false);
    QVERIFY(!overlay.stopButton()->isVisible());
}

void PleaseWaitTest::stopIsReported()
{
    PleaseWaitDialog overlay;
    QSignalSpy stop(&overlay, &PleaseWaitDialog::signal_buttonClicked);
    overlay.showPleaseWait(true);
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    QTest::mouseClick(overlay.stopButton(), Qt::LeftButton);
    QCOMPARE(stop.count(), 1);
    // Hiding is its owner's.
    QVERIFY(overlay.isVisible());
}

void PleaseWaitTest::escapeIsSwallowed()
{
    PleaseWaitDialog overlay;
    overlay.showPleaseWait(true);
    QVERIFY(QTest::qWaitForWindowExposed(&overlay));
    // A plain QDialog answers Escape with reject(), which hides it. The overlay has to stop the
    // key before that happens.
    QTest::keyClick(&overlay, Qt::Key_Escape);
    QVERIFY(overlay.isVisible());
}

void PleaseWaitTest::localizeTranslatesAgain()
{
    PleaseWaitDialog overlay;
    // Installed after the overlay exists, so U(...) can appear only if slot_localize() asks for
    // the translations again.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        return qx::fake::Answer(L"U(" + call.args.at(0) + L")");
    });
    // Connected after construction, so the count covers slot_localize() alone.
    QSignalSpy changed(&overlay, &PleaseWaitDialog::signal_languageChanged);
    overlay.slot_localize();
    QCOMPARE(overlay.findChild<QLabel*>("pleaseWaitTxt")->text(),
             QString("U(QT_SYNC_IHM_PLEASE_WAIT_GENERAL)"));
    QCOMPARE(overlay.stopButton()->text(), QString("U(QT_SYNC_IHM_DIALOG_STOP)"));
    QCOMPARE(changed.count(), 1);
}

void PleaseWaitTest::theFrameCentresItsOverlayOverItself()
{
    ScopedScreens screens({QRect(0, 0, 1920, 1080)});
    QSharedPointer<QWidget> content(new QWidget);
    content->resize(600, 400);
    QxWindow frame(content, nullptr, true, false, QxWindow::OkButton, false);
    // Moved away from the middle of the screen at (960, 540), so that centring on the screen
    // instead of the frame would be noticed.
    frame.move(100, 50);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.slot_showPleaseWait(true);
    const QSharedPointer<PleaseWaitDialog> overlay = frame.pleaseWait();
    QVERIFY(overlay->isVisible());
    QVERIFY(overlay->stopButton()->isVisible());
    const QRect area = frame.geometry();
    QCOMPARE(overlay->pos(), QPoint(area.x() + area.width() / 2 - overlay->width() / 2,
                                    area.y() + area.height() / 2 - overlay->height() / 2));
    frame.slot_hidePleaseWait();
    QVERIFY(!overlay->isVisible());
    // Called without an argument, the slot must leave Stop hidden, even though the previous show
    // had displayed it.
    frame.slot_showPleaseWait();
    QVERIFY(!overlay->stopButton()->isVisible());
}

// The class has Q_OBJECT in a .cpp file, so moc's output must be included here, after the class
// definition.
QX_TEST_CLASS(PleaseWaitTest)
#include "PleaseWaitTest.moc"
