// The online backup's progress panel over the fake engine: the events of a
// run as the poller hands them out, with the online account controller's
// counters; byte counts beyond 32 bits; the red chunk of a run with item
// errors and its removal; the quota message once per run; the Start/Stop
// button; the panel without spinner.
#include "online/OnlineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "view/frame/ProgressAnimWidget.h"
#include "view/online/OnlineRemoteWidget.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::test::child;
using qx::view::OnlineRemoteWidget;

namespace {

// Searched as plain text in the bar's style sheet, so spacing and number format must match what
// the panel writes.
const char kRed[] = "background-color: rgb(255, 0, 0)";

// Running flag, spinner, button text and state, bar, red chunk, message.
QString look(const OnlineRemoteWidget& panel)
{
    const QProgressBar* bar = child<QProgressBar>(panel, "onlineProgressBar");
    const QPushButton* button = child<QPushButton>(panel, "remoteBtn");
    // A panel built without spinner returns a null pointer, hence the test before isRunning().
    // With no message the string ends in a space, as in "idle ... 0/100 ", and the expected values
    // must keep it.
    return QString("%1%2 %3%4 %5/%6%7 %8")
        .arg(panel.isRunning() ? "running" : "idle")
        .arg(panel.spinner() && panel.spinner()->isRunning() ? "+spin" : "")
        .arg(button->text())
        .arg(button->isEnabled() ? "" : "(off)")
        .arg(bar->value())
        .arg(bar->maximum())
        .arg(bar->styleSheet().contains(kRed) ? " red" : "")
        .arg(child<QLabel>(panel, "progressMessage")->text());
}

const QString kStart = "T(QT_BACKUP_BCKP_START_ONLINE_BTN)";
const QString kStop = "T(QT_BACKUP_BCKP_BACKUP_PANEL_STOPSYNC_BTN)";

QString item(const QString& status)
{
    // One item's change of state. In these tests BACKEDUP, ERROR and ERROR_DISK_FULL each move the
    // bar on by one, BACKINGUP does not.
    return "<event type=\"online_backup_item_event\"><status>" + status + "</status></event>";
}

QString end(const QString& status)
{
    // Status "0" ends a run as complete; "1", or no status at all, ends it as interrupted.
    return "<event type=\"online_backup_end\"><status>" + status + "</status></event>";
}

QString info(qint64 completed, qint64 toTransfer)
{
    // The bar's range comes from the sum of both counts: 300 done and 700 to go shows as 300/1000.
    // The percent is fixed at 1 in every event, so a panel that used it would fail the tests.
    return QString("<event type=\"online_backup_info\"><bytesCompleted>%1</bytesCompleted>"
                   "<bytesToTransfer>%2</bytesToTransfer><percent>1</percent></event>")
        .arg(completed)
        .arg(toTransfer);
}

void beginRun(int count)
{
    // Only the pre-sync phase is played. As online_backup_begin is not sent, tests that start this
    // way still see the pre-sync message in the middle of the run, and the count becomes the bar's
    // maximum.
    onlinetest::deliver("<event type=\"online_pre_sync_begin\"/>");
    onlinetest::deliver(QString("<event type=\"online_pre_sync_info\"><count>%1</count></event>").arg(count));
    onlinetest::deliver("<event type=\"online_pre_sync_end\"/>");
}

} // namespace

// The panels have no parent, and the second constructor argument says whether there is a spinner.
// Events go through onlinetest::deliver(), never to the panel directly, so a panel must exist
// before the first event of its run.
class OnlineRemoteWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    // The edition returned here is not kept, since no test of this class changes it.
    void init() { onlinetest::freshStart(); }
    void cleanup() { onlinetest::finish(); }

    void startsIdle();
    void aRunFromBeginToEnd();
    void endings_data();
    void endings();
    void byteCounts_data();
    void byteCounts();
    void theRedChunkStaysUntilTheNextPreSync();
    void aFullQuotaStopsAndShowsOneMessagePerRun();
    void stopThenEnd();
    void withoutOnlineBackupTheButtonComesBack();
    void startWhileIdleOnlyAsks();
    void withoutSpinner();
    void localizeTranslatesTheTooltip();
    void anUnreachableServiceIsShown();
};

void OnlineRemoteWidgetTest::startsIdle()
{
    OnlineRemoteWidget panel(nullptr, true);
    QCOMPARE(look(panel), "idle " + kStart + " 0/100 ");
    QCOMPARE(child<QLabel>(panel, "onlineRemoteTitle")->text(),
             QString("T(QT_BACKUP_BCKP_ONLINE_BACKUP_STATUS)"));
    QVERIFY(panel.spinner() != nullptr);
}

void OnlineRemoteWidgetTest::aRunFromBeginToEnd()
{
    OnlineRemoteWidget panel(nullptr, true);
    // One snapshot per phase, compared together at the end, so a failure shows the run's history
    // up to that point.
    QStringList seen;
    onlinetest::deliver("<event type=\"online_pre_sync_begin\"/>");
    seen << look(panel);
    onlinetest::deliver("<event type=\"online_pre_sync_info\"><count>4</count></event>");
    onlinetest::deliver("<event type=\"online_pre_sync_end\"/>");
    seen << look(panel);
    onlinetest::deliver("<event type=\"online_backup_begin\"/>");
    // BACKINGUP only announces the item; the BACKEDUP after it is what brings the bar to 1/4.
    onlinetest::deliver(item("BACKINGUP"));
    onlinetest::deliver(item("BACKEDUP"));
    seen << look(panel);
    // The byte counts take over the bar, from 1/4 items to 300/1000 bytes.
    onlinetest::deliver(info(300, 700));
    seen << look(panel);
    // The second finished item arrives while the bar shows bytes. The final 2/4 shows that the
    // item count was kept in the meantime and comes back by the end of the run.
    onlinetest::deliver(item("BACKEDUP"));
    onlinetest::deliver(end("0"));
    seen << look(panel);
    QCOMPARE(
        seen,
        QStringList({"running+spin " + kStop + " 0/100 T(QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO)",
                     "running+spin " + kStop + " 0/4 T(QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO)",
                     "running+spin " + kStop + " 1/4 T(QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_IN_PROGRESS)",
                     "running+spin " + kStop + " 300/1000 T(QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_IN_PROGRESS)",
                     "idle " + kStart + " 2/4 T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END)"}));
}

void OnlineRemoteWidgetTest::endings_data()
{
    // Every row runs after beginRun(2), so the bar's maximum is 2 in each expected string.
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("expected");
    QTest::newRow("complete") << QStringList{"BACKEDUP", "BACKEDUP"} << end("0")
                              << "idle " + kStart +
                                     " 2/2 T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END)";
    QTest::newRow("interrupted") << QStringList{"BACKEDUP"} << end("1")
                                 << "idle " + kStart +
                                        " 1/2 T(QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_INTERRUPTED)";
    // A missing status is not taken as success: the message says interrupted although both items
    // were backed up.
    QTest::newRow("no status") << QStringList{"BACKEDUP", "BACKEDUP"} << "<event type=\"online_backup_end\"/>"
                               << "idle " + kStart +
                                      " 2/2 T(QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_INTERRUPTED)";
    // A failed item still counts as handled, so the bar reaches 2/2. The run's own status is 0,
    // yet the item error alone turns the chunk red and changes the message.
    QTest::newRow("item error") << QStringList{"ERROR", "BACKEDUP"} << end("0")
                                << "idle " + kStart +
                                       " 2/2 red T(BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR)";
    // The end of a vault run closes the panel's run in the same way. The bar stays at 1/2, as
    // ending a run does not fill it up.
    QTest::newRow("vault end") << QStringList{"BACKEDUP"}
                               << "<event type=\"online_vault_end\"><status>0</status></event>"
                               << "idle " + kStart +
                                      " 1/2 T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END)";
}

void OnlineRemoteWidgetTest::endings()
{
    QFETCH(QStringList, items);
    QFETCH(QString, event);
    QFETCH(QString, expected);
    OnlineRemoteWidget panel(nullptr, true);
    beginRun(2);
    for (const QString& status : items)
        onlinetest::deliver(item(status));
    onlinetest::deliver(event);
    QCOMPARE(look(panel), expected);
}

void OnlineRemoteWidgetTest::byteCounts_data()
{
    QTest::addColumn<qint64>("completed");
    QTest::addColumn<qint64>("toTransfer");
    // The expected share is completed / (completed + toTransfer), whatever figures the bar uses to
    // show it.
    QTest::addColumn<double>("fill");
    QTest::newRow("small") << qint64(300) << qint64(700) << 0.3;
    // 2^31 is one more than a signed 32-bit int can hold, and QProgressBar works with int. The
    // counts have to be scaled before they reach it.
    QTest::newRow("2 GiB done, nothing left") << (qint64(1) << 31) << qint64(0) << 1.0;
    // 2 GiB out of 1026 GiB is 1/513, so a small share must survive the scaling.
    QTest::newRow("2 GiB of 1 TiB and 2 GiB") << (qint64(1) << 31) << (qint64(1) << 40) << 1.0 / 513.0;
    QTest::newRow("1 TiB of 2 TiB") << (qint64(1) << 40) << (qint64(1) << 40) << 0.5;
    // With both counts at zero there is no share to compute; the bar is expected to be full.
    QTest::newRow("missing counts") << qint64(0) << qint64(0) << 1.0;
}

void OnlineRemoteWidgetTest::byteCounts()
{
    QFETCH(qint64, completed);
    QFETCH(qint64, toTransfer);
    QFETCH(double, fill);
    OnlineRemoteWidget panel(nullptr, false);
    // No begin event comes first: a progress event alone puts the panel in the running state, as
    // checked below.
    onlinetest::deliver(info(completed, toTransfer));
    const QProgressBar* bar = child<QProgressBar>(panel, "onlineProgressBar");
    QVERIFY(panel.isRunning());
    // Must come before the division. In Qt a range of 0 to 0 would also turn the bar into a busy
    // indicator.
    QVERIFY(bar->maximum() > 0);
    // Compares the ratio and not the figures, so the panel is free to choose its scale. The
    // tolerance covers the rounding of scaled values.
    QVERIFY2(qAbs(double(bar->value()) / bar->maximum() - fill) < 1e-6,
             qPrintable(QString("%1/%2").arg(bar->value()).arg(bar->maximum())));
}

void OnlineRemoteWidgetTest::theRedChunkStaysUntilTheNextPreSync()
{
    OnlineRemoteWidget panel(nullptr, true);
    beginRun(1);
    onlinetest::deliver(item("ERROR"));
    onlinetest::deliver(end("0"));
    // Resetting the progress does not remove the red chunk, so the error of the last run stays in
    // view until the next pre-sync begins.
    panel.initProgress();
    QVERIFY(look(panel).contains(" red"));
    onlinetest::deliver("<event type=\"online_pre_sync_begin\"/>");
    QVERIFY(!look(panel).contains(" red"));
    QVERIFY(panel.isRunning());
}

void OnlineRemoteWidgetTest::aFullQuotaStopsAndShowsOneMessagePerRun()
{
    OnlineRemoteWidget panel(nullptr, true);
    beginRun(3);
    qx::fake::clearCalls();
    {
        // The answer has to be armed before the event is delivered, because a modal dialog would
        // otherwise hold the test inside deliver().
        qx::test::ModalAnswer first = qx::test::autoAnswerNextModal(QDialog::Accepted);
        onlinetest::deliver(item("ERROR_DISK_FULL"));
        QVERIFY(first.answered());
        QCOMPARE(first.className(), QString("qx::view::MessageDialog"));
        QCOMPARE(first.text(), QString("T(QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED)"));
    }
    {
        qx::test::ModalAnswer second = qx::test::autoAnswerNextModal(QDialog::Accepted, 300);
        onlinetest::deliver(item("ERROR_DISK_FULL"));
        // Leaves time for a dialog that opens late, so that "not answered" means none came up.
        QTest::qWait(50);
        QVERIFY(!second.answered());
    }
    // Two items reported a full disk but the engine was asked to stop once; later reports in the
    // same run change neither the request nor the message.
    QCOMPARE(onlinetest::callsOf({"qxBackup_StopSync"}), QStringList{"qxBackup_StopSync(online)"});
    // Both failed items are counted, 2 of 3. The panel still runs, with its button off, because
    // the stop has only been asked for and no end event has arrived.
    QCOMPARE(look(panel), "running+spin " + kStop + "(off) 2/3 T(QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO)");
    // The next run may tell of a full quota again.
    onlinetest::deliver(end("1"));
    beginRun(1);
    qx::test::ModalAnswer third = qx::test::autoAnswerNextModal(QDialog::Accepted);
    onlinetest::deliver(item("ERROR_DISK_FULL"));
    QVERIFY(third.answered());
}

void OnlineRemoteWidgetTest::stopThenEnd()
{
    OnlineRemoteWidget panel(nullptr, true);
    beginRun(2);
    qx::fake::clearCalls();
    // While a run is on, the button stops it. The list below holds both engine calls, so a start
    // sent by mistake would show up as well.
    QTest::mouseClick(child<QPushButton>(panel, "remoteBtn"), Qt::LeftButton);
    QCOMPARE(onlinetest::callsOf({"qxBackup_StopSync", "qxBackup_StartSync"}),
             QStringList{"qxBackup_StopSync(online)"});
    // Nothing changes until the engine tells.
    QCOMPARE(look(panel), "running+spin " + kStop + "(off) 0/2 T(QT_BACKUP_ONLINE_BACKUP_PRESYNC_INFO)");
    // The end event, not the click, makes the panel idle, gives the button its Start text and
    // enables it again.
    onlinetest::deliver(end("1"));
    QCOMPARE(look(panel), "idle " + kStart + " 0/2 T(QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_INTERRUPTED)");
}

void OnlineRemoteWidgetTest::withoutOnlineBackupTheButtonComesBack()
{
    // Set before the panel is built and the button clicked, so the whole test runs with an engine
    // that reports no online backup.
    onlinetest::answerOnlineSupported(false);
    OnlineRemoteWidget panel(nullptr, true);
    beginRun(2);
    qx::fake::clearCalls();
    QTest::mouseClick(child<QPushButton>(panel, "remoteBtn"), Qt::LeftButton);
    QCOMPARE(onlinetest::callsOf({"qxBackup_StopSync"}), QStringList());
    // With no stop sent, no end event would come to enable the button again, so the panel has to
    // leave it usable itself.
    QVERIFY(child<QPushButton>(panel, "remoteBtn")->isEnabled());
}

void OnlineRemoteWidgetTest::startWhileIdleOnlyAsks()
{
    OnlineRemoteWidget panel(nullptr, true);
    // The click on Start goes through the action controller, which asks for the conditions to be
    // checked; the spy listens on that singleton and expects the argument true.
    QSignalSpy asked(qx::core::BackupActionController::getInstance().data(),
                     &qx::core::BackupActionController::signal_processBackupOnlineCondition);
    QTest::mouseClick(child<QPushButton>(panel, "remoteBtn"), Qt::LeftButton);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toBool(), true);
    // No account logged in: nothing starts, and the panel stays idle.
    QCOMPARE(onlinetest::callsOf({"qxBackup_StartSync"}), QStringList());
    QCOMPARE(look(panel), "idle " + kStart + " 0/100 ");
}

void OnlineRemoteWidgetTest::withoutSpinner()
{
    OnlineRemoteWidget panel(nullptr, false);
    QVERIFY(panel.spinner() == nullptr);
    // isHidden() reports an explicit hide, so it is meaningful even though the panel is never
    // shown. The spinner's place must not stay as an empty gap.
    QVERIFY(child<QWidget>(panel, "animatedSync")->isHidden());
    beginRun(1);
    onlinetest::deliver(item("BACKEDUP"));
    onlinetest::deliver(end("0"));
    // Same result as with a spinner: the states of the run do not depend on it.
    QCOMPARE(look(panel), "idle " + kStart + " 1/1 T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END)");
}

void OnlineRemoteWidgetTest::localizeTranslatesTheTooltip()
{
    OnlineRemoteWidget panel(nullptr, true);
    // No localize call is made here, so the constructor must already set the translated tooltip.
    // The html tag makes Qt treat it as rich text, which lets long tooltips wrap.
    QCOMPARE(child<QPushButton>(panel, "remoteBtn")->toolTip(),
             QString("<html>T(QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_REMOTE)</html>"));
}

void OnlineRemoteWidgetTest::anUnreachableServiceIsShown()
{
    OnlineRemoteWidget panel(nullptr, true);
    // Emitted on the controller while the panel is idle: only the message changes, and button, bar
    // and running flag stay as at the start.
    emit qx::controller::OnlineBackupController::getInstance()->signal_onlineServerUnreachable();
    QCOMPARE(look(panel), "idle " + kStart + " 0/100 T(QT_BACKUP_ONLINE_DOWN)");
}

QX_TEST_CLASS(OnlineRemoteWidgetTest)
#include "OnlineRemoteWidgetTest.moc"
