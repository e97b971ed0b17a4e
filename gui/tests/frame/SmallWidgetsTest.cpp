// The small shared widgets: the spinner, the double-click button, the
// window mover, the set-up dialog base, the widget factory and the splash.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/EditionSupport.h"
#include "controller/LockvaneController.h"
#include "view/frame/AbstractChooseProfileWidget.h"
#include "view/frame/AbstractSetupDialog.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/frame/ProgressAnimWidget.h"
#include "view/frame/PushButton.h"
#include "view/frame/QtWidgetFactory.h"
#include "view/frame/SplashScreen.h"
#include "view/frame/WindowMover.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimeLine>

using qx::view::AbstractSetupDialog;
using qx::view::ProgressAnimWidget;
using qx::view::WindowMover;
using qx::view::widget::PushButton;
using qx::view::widget::SplashScreen;

namespace {

// These strings are looked up as resource paths, so they must match the resource names letter for
// letter. Each spinner below gets them in this order: background, turning arrows, reflection on
// top.
const char* const kBackground = ":/res/images/progress_background.png";
const char* const kArrows = ":/res/images/Backup/progress_arrows.png";
const char* const kReflect = ":/res/images/prorgess_reflect.png";

// A wizard with nothing in it, so the base can be made.
class SetupDialog : public AbstractSetupDialog {
  public:
    SetupDialog() : AbstractSetupDialog(true, nullptr) {}
    using AbstractSetupDialog::setWindowMover;

    // Empty bodies: if the base calls one of these while the dialog is shown, closed or dragged,
    // nothing happens and the test sees only what the base does.
    void slot_quitApplication() override {}
    void slot_setNewlanguage(int) override {}
    void slot_openLostAndFound() override {}
    void slot_loadEmailOptions() override {}
    void slot_loadFileOptions() override {}
    void slot_changeWidget(qx::view::setupState_t) override {}
    void slot_changeStep(qx::view::setupStep_t) override {}
    void slot_enableNext(bool) override {}
    void slot_enableBack(bool) override {}
    void slot_showNext(bool) override {}
    void slot_showBack(bool) override {}
    void slot_localize() override {}
};

// Calls the mover's handlers directly instead of posting events, so positions may lie outside the
// window. A type other than press or move counts as a release.
void send(WindowMover& mover, QEvent::Type type, Qt::MouseButton button, QPoint position)
{
    // This constructor takes only a local position and fills the global one from the cursor, so
    // the distances the tests expect rest on local positions. A release reports no button still
    // held, as Qt does.
    QMouseEvent event(type, position, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
    if (type == QEvent::MouseButtonPress)
        mover.mousePressEvent(&event);
    else if (type == QEvent::MouseMove)
        mover.mouseMoveEvent(&event);
    else
        mover.mouseReleaseEvent(&event);
}

} // namespace

class SmallWidgetsTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test slot, so no test depends on what another one left in the
    // fake engine.
    void init();

    void spinnerTakesItsParentsSize();
    void spinnerStoppedBeforeStartRestsAndStartsLater();
    void twoStartsRunOneClock();
    void spinnerTurnsItsMiddlePicture();
    void doubleClickGivesOneClickAndOneDoubleClick();
    void moverDragsByItsHandleOnly();
    void setupDialogRefusesCloseAndHandsMouseToItsMover();
    void factoryHasNoProfileChooser();
    void splashIsShapedAndPaintsItsPicture();
    void theControllerOwnsTheSplash();
};

void SmallWidgetsTest::init()
{
    // The reset comes first: it drops scripted answers and logged calls, and would also drop
    // anything the next line set up in the fake.
    qx::fake::reset();
    edition::make("LOCKVANEBRELLON");
}

void SmallWidgetsTest::spinnerTakesItsParentsSize()
{
    QWidget parent;
    // The parent needs its size before the spinner is made. The checks follow the constructor with
    // no event in between, so the size must be taken there.
    parent.resize(53, 53);
    ProgressAnimWidget spinner(&parent, kBackground, kArrows, kReflect);
    QCOMPARE(spinner.size(), QSize(53, 53));
    // Equal minimum and maximum mean a fixed size, which no layout can stretch.
    QCOMPARE(spinner.minimumSize(), spinner.maximumSize());
}

void SmallWidgetsTest::spinnerStoppedBeforeStartRestsAndStartsLater()
{
    QWidget parent;
    parent.resize(80, 80);
    ProgressAnimWidget spinner(&parent, kBackground, kArrows, kReflect);
    // A stop with no start before it must leave the spinner at rest and still able to start.
    spinner.stop();
    QCOMPARE(spinner.angle(), 0);
    QVERIFY(!spinner.isRunning());
    spinner.start();
    QVERIFY(spinner.isRunning());
    // Asks the clock itself, a child of the spinner, so that isRunning() is not the only witness.
    QCOMPARE(spinner.findChild<QTimeLine*>()->state(), QTimeLine::Running);
}

void SmallWidgetsTest::twoStartsRunOneClock()
{
    QWidget parent;
    parent.resize(80, 80);
    ProgressAnimWidget spinner(&parent, kBackground, kArrows, kReflect);
    auto* clock = spinner.findChild<QTimeLine*>();
    QCOMPARE(clock->duration(), 1000);
    // One frame stands for one degree: 0 to 359 is a full turn, and 360 would show the same
    // picture as 0. With 1000 ms a turn and an update each 100 ms, the arrows move about 36
    // degrees a step on average.
    QCOMPARE(clock->endFrame(), 359);
    QCOMPARE(clock->updateInterval(), 100);
    int starts = 0;
    // Counts only changes into Running. If the second start stopped and restarted the clock, the
    // count would be 2 instead of 1.
    connect(clock, &QTimeLine::stateChanged, this,
            [&starts](QTimeLine::State state) { starts += state == QTimeLine::Running ? 1 : 0; });
    spinner.start();
    spinner.start();
    QCOMPARE(starts, 1);
    parent.show();
    // The clock ticks only while events are processed; the QTRY macros do that while they wait.
    QTRY_VERIFY(spinner.angle() > 0);
    // A full turn starts the next one: the clock never stops by itself.
    QTRY_VERIFY(starts >= 2);
    // Each new turn is a fresh change into Running, which is how the count reached 2. A clock set
    // to loop endlessly would stay Running and never raise it.
    QCOMPARE(clock->state(), QTimeLine::Running);
    spinner.stop();
    QCOMPARE(spinner.angle(), 0);
    QCOMPARE(clock->state(), QTimeLine::NotRunning);
    QVERIFY(!spinner.isRunning());
}

void SmallWidgetsTest::spinnerTurnsItsMiddlePicture()
{
    QWidget parent;
    parent.resize(80, 80);
    ProgressAnimWidget spinner(&parent, kBackground, kArrows, kReflect);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    const QImage atRest = spinner.grab().toImage();
    // Finds the slot by name and signature at run time, so a renamed slot fails here and not in
    // the compiler. The spinner is never started, so nothing else changes the angle.
    QVERIFY(QMetaObject::invokeMethod(&spinner, "slot_anim", Q_ARG(int, 90)));
    QCOMPARE(spinner.angle(), 90);
    const QImage turned = spinner.grab().toImage();
    // A quarter turn clockwise brings the arrow at the right (65, 40) to the
    // bottom (40, 65), where the arrows leave a gap at rest.
    const auto isArrow = [](const QColor& colour) { return colour.blue() > colour.red() + 60; };
    QVERIFY(isArrow(atRest.pixelColor(65, 40)));
    // Without this check the last one could pass on a picture that had not turned.
    QVERIFY(!isArrow(atRest.pixelColor(40, 65)));
    QVERIFY(isArrow(turned.pixelColor(40, 65)));
}

void SmallWidgetsTest::doubleClickGivesOneClickAndOneDoubleClick()
{
    PushButton button("drive");
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy doubled(&button, &PushButton::signal_doubleclicked);
    // What the window system sends for a double click.
    QTest::mousePress(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // The double-click event stands in for the second press, so the sequence is press, release,
    // double click, release.
    QTest::mouseDClick(&button, Qt::LeftButton);
    QTest::mouseRelease(&button, Qt::LeftButton);
    // QWidget handles a double click as another press by default, and the last release would then
    // give a second click. One click shows that PushButton does not let that happen.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(doubled.count(), 1);
    QCOMPARE(button.text(), QString("drive"));
}

void SmallWidgetsTest::moverDragsByItsHandleOnly()
{
    QWidget window;
    // The window is never shown, so no window system places it and pos() stays what is set here.
    window.setGeometry(100, 100, 400, 300);
    QWidget handle(&window);
    handle.setGeometry(0, 0, 400, 30);
    WindowMover mover(&window, &handle);

    // A right press inside, or a left press outside, moves nothing.
    send(mover, QEvent::MouseButtonPress, Qt::RightButton, QPoint(10, 10));
    // Point (10, 10) lies on the handle, so only the button rules this drag out. The next press
    // has the right button but lies at y 100, below the handle's 30 rows.
    send(mover, QEvent::MouseMove, Qt::RightButton, QPoint(60, 40));
    send(mover, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(10, 100));
    send(mover, QEvent::MouseMove, Qt::LeftButton, QPoint(60, 140));
    QCOMPARE(window.pos(), QPoint(100, 100));

    // A left press on the handle's edge drags; the release ends it.
    send(mover, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(399, 29));
    QVERIFY(mover.isDragging());
    send(mover, QEvent::MouseMove, Qt::LeftButton, QPoint(449, 49));
    // The pointer went from (399, 29) to (449, 49), which is (50, 20), and 100 + 50 and 100 + 20
    // give (150, 120).
    QCOMPARE(window.pos(), QPoint(150, 120));
    send(mover, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(449, 49));
    send(mover, QEvent::MouseMove, Qt::NoButton, QPoint(500, 100));
    QCOMPARE(window.pos(), QPoint(150, 120));
}

void SmallWidgetsTest::setupDialogRefusesCloseAndHandsMouseToItsMover()
{
    SetupDialog dialog;
    dialog.resize(300, 200);
    QSignalSpy closed(&dialog, &AbstractSetupDialog::signal_windowClosed);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // close() returns false when the close event is ignored. The dialog stays open and passes the
    // request on through its signal.
    QVERIFY(!dialog.close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());

    // Without a mover the mouse does nothing; with one it drags the dialog.
    const QPoint before = dialog.pos();
    // The window system chooses where the dialog appears, so the place is read once it is exposed
    // and later checks are relative to it.
    QTest::mousePress(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(&dialog, QPoint(25, 15));
    QTest::mouseRelease(&dialog, Qt::LeftButton, Qt::NoModifier, QPoint(25, 15));
    QCOMPARE(dialog.pos(), before);
    QWidget handle(&dialog);
    handle.setGeometry(0, 0, 300, 20);
    // The test keeps no reference of its own, so the dialog must hold the mover for the drag below
    // to work.
    dialog.setWindowMover(QSharedPointer<WindowMover>(new WindowMover(&dialog, &handle)));
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A real move names no button as its cause and lists the held ones separately, unlike the
    // moves that send() builds.
    QMouseEvent move(QEvent::MouseMove, QPoint(25, 15), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &press);
    QApplication::sendEvent(&dialog, &move);
    // From (5, 5) to (25, 15) is (20, 10). sendEvent delivers at once, so there is nothing to wait
    // for.
    QCOMPARE(dialog.pos(), before + QPoint(20, 10));

    dialog.slot_showPleaseWait(true);
    QVERIFY(dialog.pleaseWait()->isVisible());
    QVERIFY(dialog.pleaseWait()->stopButton()->isVisible());
    // Hiding must not delete the wait dialog, since pleaseWait() is used again right after.
    dialog.slot_hidePleaseWait();
    QVERIFY(!dialog.pleaseWait()->isVisible());
}

void SmallWidgetsTest::factoryHasNoProfileChooser()
{
    qx::view::QtWidgetFactory factory;
    // The factory answers with a null pointer, so callers have to check it before use.
    QVERIFY(
        factory.createChooseProfileWidget(QSharedPointer<qx::model::LoginProfileModel>(), nullptr).isNull());
}

void SmallWidgetsTest::splashIsShapedAndPaintsItsPicture()
{
    // Opaque on the left, transparent on the right.
    QPixmap picture(60, 40);
    // A new pixmap holds undefined pixels, so it is cleared before the left half is painted.
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 30, 40, QColor(10, 120, 200));
    }
    SplashScreen splash(picture);
    // Compares the whole set of flags, so an added one, such as staying on top, fails too.
    QCOMPARE(splash.windowFlags(), Qt::Window | Qt::FramelessWindowHint);
    // The splash is on the stack here; deletion on close would free memory that was never
    // allocated on its own.
    QVERIFY(!splash.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(splash.size(), QSize(60, 40));
    // The mask follows the picture's alpha: x 5 is in the opaque half, which ends at 29, and x 50
    // in the clear one.
    QVERIFY(splash.mask().contains(QPoint(5, 5)));
    QVERIFY(!splash.mask().contains(QPoint(50, 5)));

    const QImage shown = splash.grab().toImage();
    QCOMPARE(shown.pixelColor(5, 5), QColor(10, 120, 200));
    // Behind the transparent half: the screen as it was, or nothing.
    const QColor behind =
        splash.snapshot().isNull() ? QColor(Qt::transparent) : splash.snapshot().toImage().pixelColor(50, 5);
    // rgba() compares alpha as well, which matters when there is no snapshot and the pixel must be
    // fully transparent.
    QCOMPARE(shown.pixelColor(50, 5).rgba(), behind.rgba());

    // Closing only hides it: its owner deletes it.
    QPointer<SplashScreen> watch(&splash);
    splash.show();
    splash.close();
    // deleteLater() only posts an event. Delivering those events now makes a pending deletion
    // happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watch.isNull());
}

void SmallWidgetsTest::theControllerOwnsTheSplash()
{
    qx::controller::LockvaneController controller;
    SplashScreen* splash = controller.splashScreen();
    QVERIFY(splash != nullptr);
    QVERIFY(splash->isVisible());
    // The expected size is read from the branding's own picture, so the test holds for whichever
    // edition is set up.
    const QPixmap picture(qx::branding::BrandingSingleton::getBranding()->getSplashScreen());
    QCOMPARE(splash->size(), picture.size());
    splash->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(controller.splashScreen(), splash);
}

QX_TEST_CLASS(SmallWidgetsTest)
#include "SmallWidgetsTest.moc"
