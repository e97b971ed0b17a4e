// The vault's please-wait pop-up over the fake engine (texts "T(key)"),
// offscreen: what each kind of wait shows, one stop per wait, the text line
// kept while hidden, the spinner following the pop-up, and the base's own
// showPleaseWait still reachable.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "view/frame/ProgressAnimWidget.h"
#include "view/vault/PleaseWaitLockvane.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::view::PleaseWaitActionType;
using qx::view::PleaseWaitLockvane;

// Drives the pop-up through its public calls and checks widget state and signal counts. Each test
// builds its own pop-up after init() has reset the engine and the controllers and switched the
// vault on in a test edition. The pop-up has two Stop buttons, the vault's and the base's, and two
// show calls: the one with a kind brings up at most the vault's button, the one with a flag alone
// brings up the base's. The tests therefore look at both buttons and at both signals, so that a
// click reported on the wrong side is noticed.
class PleaseWaitLockvaneTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void eachKindOfWait_data();
    void eachKindOfWait();
    void oneStopPerWait();
    void theTextLineIsKeptWhileHidden();
    void theBasesShowStaysReachable();
};

void PleaseWaitLockvaneTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest()->vault = true;
}

void PleaseWaitLockvaneTest::eachKindOfWait_data()
{
    QTest::addColumn<bool>("showText");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("textShown");
    QTest::addColumn<bool>("stopShown");
    QTest::newRow("simple, text") << true << 0 << true << false;
    QTest::newRow("drop, text") << true << 1 << true << true;
    QTest::newRow("drop, no text") << false << 1 << false << true;
    QTest::newRow("simple, no text") << false << 0 << false << false;
}

// Runs once per row. Text and kind are set independently, so the four rows cover every pair of the
// two, and the Stop button must follow the kind alone.
void PleaseWaitLockvaneTest::eachKindOfWait()
{
    QFETCH(bool, showText);
    QFETCH(int, type);
    QFETCH(bool, textShown);
    QFETCH(bool, stopShown);
    PleaseWaitLockvane wait;
    QVERIFY(!wait.isVisible());
    QCOMPARE(wait.vaultStopButton()->objectName(), QString("stopButton"));
    QCOMPARE(wait.vaultStopButton()->text(), QString("T(QT_SYNC_IHM_DIALOG_STOP)"));
    wait.showPleaseWait(showText, PleaseWaitActionType(type));
    // isVisible() on a child is true only while its window is shown too, so the checks on the
    // label and the buttons have to come after the show call.
    QVERIFY(wait.isVisible());
    QCOMPARE(wait.textLabel()->isVisible(), textShown);
    QCOMPARE(wait.vaultStopButton()->isVisible(), stopShown);
    QVERIFY(wait.vaultStopButton()->isEnabled());
    // The base's own Stop stays hidden whatever the kind.
    QVERIFY(!wait.stopButton()->isVisible());
    QCOMPARE(int(wait.actionType()), type);
    // The spinner stands in the middle, the Stop button below it.
    const QRect spinner = wait.spinner()->geometry();
    QCOMPARE(spinner.size(), QSize(53, 53));
    // 26 is 53 / 2 rounded down. In a pop-up 400 wide the spinner's left edge is at 200 - 26 =
    // 174.
    QCOMPARE(spinner.topLeft(), QPoint(wait.width() / 2 - 26, wait.height() / 2 - 26));
    // The spinner ends at height / 2 - 26 + 53, that is 27 below the middle, so the button starts
    // 19 pixels under it.
    QCOMPARE(wait.vaultStopButton()->y(), wait.height() / 2 + 46);
    QVERIFY(wait.spinner()->isRunning());
    wait.hide();
    QVERIFY(!wait.spinner()->isRunning());
}

void PleaseWaitLockvaneTest::oneStopPerWait()
{
    PleaseWaitLockvane wait;
    QSignalSpy stop(&wait, &PleaseWaitLockvane::signal_stopButtonClicked);
    QSignalSpy baseStop(&wait, &PleaseWaitLockvane::signal_buttonClicked);
    wait.showPleaseWait(true, qx::view::PleaseWaitDrop);
    QTest::mouseClick(wait.vaultStopButton(), Qt::LeftButton);
    // The first click has disabled the button, so this one must not be reported.
    QTest::mouseClick(wait.vaultStopButton(), Qt::LeftButton);
    QCOMPARE(stop.count(), 1);
    QCOMPARE(stop.at(0).at(0).value<PleaseWaitActionType>(), qx::view::PleaseWaitDrop);
    QVERIFY(!wait.vaultStopButton()->isEnabled());
    QCOMPARE(baseStop.count(), 0);
    // The next wait may be stopped again.
    wait.hide();
    wait.showPleaseWait(true, qx::view::PleaseWaitDrop);
    // Showing the pop-up again is what has to enable the button; without that a second wait could
    // not be stopped.
    QVERIFY(wait.vaultStopButton()->isEnabled());
    QTest::mouseClick(wait.vaultStopButton(), Qt::LeftButton);
    QCOMPARE(stop.count(), 2);
}

void PleaseWaitLockvaneTest::theTextLineIsKeptWhileHidden()
{
    PleaseWaitLockvane wait;
    // The text is set before the first show, and the show call must not clear or replace it.
    wait.editRemainingFiles("3 files left");
    QVERIFY(!wait.isVisible());
    wait.showPleaseWait(true, qx::view::PleaseWaitSimple);
    QVERIFY(wait.textLabel()->isVisible());
    QCOMPARE(wait.textLabel()->text(), QString("3 files left"));
}

void PleaseWaitLockvaneTest::theBasesShowStaysReachable()
{
    PleaseWaitLockvane wait;
    QSignalSpy baseStop(&wait, &PleaseWaitLockvane::signal_buttonClicked);
    // A class that declares its own showPleaseWait hides the base's overloads unless it brings
    // them in with a using-declaration, so this call with one argument also checks that the name
    // still resolves.
    wait.showPleaseWait(true);
    QVERIFY(wait.isVisible());
    QVERIFY(wait.stopButton()->isVisible());
    QVERIFY(!wait.vaultStopButton()->isVisible());
    QTest::mouseClick(wait.stopButton(), Qt::LeftButton);
    QCOMPARE(baseStop.count(), 1);
}

QX_TEST_CLASS(PleaseWaitLockvaneTest)
#include "PleaseWaitLockvaneTest.moc"
