// The vault main window's commands over the fake engine (texts "T(key)"),
// offscreen: the online band by state, the online settings accepted and
// cancelled, files dropped on the online panel, the tray messages of online
// drops, the campaign page, and the online restore (cancelled, and the
// targets handed on with the progress window opened).
#include "support/QxTest.h"

#include "VaultWindowFixtures.h"
#include "controller/MainControllerLockvane.h"
#include "core/BackupActionController.h"
#include "model/AbstractProfileManager.h"
#include "model/BackupOptionsModel.h"
#include "model/RestoreModel.h"
#include "model/SyncRule.h"
#include "support/ChildWidget.h"
#include "support/ViewSupport.h"
#include "view/frame/MessageDialog.h"
#include "view/login/MarketingCampaign.h"
#include "view/online/LockvaneOnlineDialog.h"
#include "view/online/MainWindowOnlineLogged.h"
#include "view/online/MainWindowOnlineNotLogged.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/tray/SyncLogDialog.h"
#include "view/vault/VaultBox.h"

#include <QCloseEvent>
#include <QDomDocument>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using qx::view::LockvaneMainWindow;
using namespace vaultlist;
using namespace vaultwindow;

namespace {

// The window's tray requests, "-" for a disable and "+" for an enable.
class TrayLog : public QObject {
  public:
    // The window has to outlive this log or die after it: the connections use the log as context
    // object, so they end with it and no later signal writes into a destroyed text. In the tests
    // the log is declared after the window and is therefore destroyed first.
    explicit TrayLog(LockvaneMainWindow& window)
    {
        connect(&window, &LockvaneMainWindow::signal_disableSysTray, this, [this] { text += '-'; });
        connect(&window, &LockvaneMainWindow::signal_enableSysTray, this, [this] { text += '+'; });
    }
    // Requests in the order they came, so a disable followed by an enable reads "-+". Comparing
    // the whole text catches a missing, doubled or swapped request at once.
    QString text;
};

// Both values go in with one call of arg, which replaces the two markers in a single pass. A
// percent sign with a digit inside the address is thus not taken for a marker. The values are not
// escaped and must already be valid XML text.
QString campaign(const QString& id, const QString& url)
{
    return QString("<event type=\"marketing_campaign_check\"><id>%1</id><title>Spring</title>"
                   "<language>EN</language><url>%2</url></event>")
        .arg(id, url);
}

// The location of the profile's current rule; 0 without one.
int currentLocation(const QSharedPointer<qx::model::BackupProfileModel>& profile)
{
    const QSharedPointer<qx::model::SyncRule> rule = profile->getOptionModel()->getCurrentSyncRule();
    return rule.isNull() ? 0 : int(rule->getLocation());
}

// The element may leave this function although its document is local, because QDom nodes are
// reference counted. The result of setContent is not looked at, so callers pass well-formed text
// with one root.
QDomElement element(const QString& xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document.documentElement();
}

} // namespace

// Drives a real main window through its signals and slots and checks the visible widgets, the
// calls the fake engine recorded and the signals sent on. QtTest pairs each function ending in
// _data with the test of the same name and runs that test once per row. Every test calls start()
// for a profile and then make() for the window; the window is local and goes at the end of the
// test, before cleanup() drops the profile and calls stop().
class LockvaneMainWindowCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup();
    void onlineState_data();
    void onlineState();
    void loginFromTheOnlineDialogOpensTheSettings();
    void aDropWithoutUrlsOnTheAccountPanelWarns();
    void settingsAcceptedOrCancelled_data();
    void settingsAcceptedOrCancelled();
    void openingTheSettingsTwiceKeepsOne();
    void settingsEndStopsTheEstimate_data();
    void settingsEndStopsTheEstimate();
    void onlineDrop_data();
    void onlineDrop();
    void trayMessagesOfOnlineDrops_data();
    void trayMessagesOfOnlineDrops();
    void campaignPage_data();
    void campaignPage();
    void restoreCancelledEnablesTheTray();
    void restoreHandsTheTargetsOn_data();
    void restoreHandsTheTargetsOn();

  private:
    // A member and not a local, so that it is still there while the test's window is destroyed,
    // also when a failed check returns early. cleanup() lets it go.
    QSharedPointer<qx::model::BackupProfileModel> profile_;
};

// QtTest runs this after each test and each data row, failed or not, so no row starts with the
// profile of the one before. The profile is released before stop().
void LockvaneMainWindowCommandsTest::cleanup()
{
    profile_.reset();
    stop();
}

// The expected values are computed from the three inputs. A login counts as an account only on the
// own computer: visiting, logged in and in the online edition gives account false, offer true and
// no backup request, so a visitor still sees the offer.
void LockvaneMainWindowCommandsTest::onlineState_data()
{
    QTest::addColumn<bool>("visiting");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("offer");
    QTest::addColumn<bool>("account");
    QTest::addColumn<int>("backupRequests");
    for (bool visiting : {false, true})
        for (bool logged : {false, true})
            for (bool supported : {true, false}) {
                const QString name =
                    QString("%1, %2, %3")
                        .arg(visiting ? "visiting" : "own computer", logged ? "logged" : "not logged",
                             supported ? "online edition" : "local edition");
                // The edition plays no part here. Logged in on the own computer in a local edition
                // still gives account true and one backup request; only the offer and the band
                // itself depend on the edition.
                const bool account = logged && !visiting;
                QTest::newRow(qPrintable(name)) << visiting << logged << supported << (supported && !account)
                                                << account << (account ? 1 : 0);
            }
}

void LockvaneMainWindowCommandsTest::onlineState()
{
    QFETCH(bool, visiting);
    QFETCH(bool, logged);
    QFETCH(bool, supported);
    QFETCH(bool, offer);
    QFETCH(bool, account);
    QFETCH(int, backupRequests);
    profile_ = start(supported ? "LOCKVANEBRELLON" : "LOCKVANEBRELLONLOCAL");
    // The engine's host is "" here: another id is another computer's vault.
    profile_->setHostId(visiting ? "other-computer" : "");
    // Made after the host id is set, so that the window finds the profile already marked as its
    // own or another computer's.
    std::unique_ptr<LockvaneMainWindow> window = make();
    // Attached after the window is made and before the state changes, so the count holds only the
    // requests this change causes.
    QSignalSpy requests(qx::core::BackupActionController::getInstance().data(),
                        &qx::core::BackupActionController::signal_processBackupOnlineCondition);
    // Emitted by the test in place of a real login. All runs in one thread, so directly connected
    // slots have finished when the emit returns and the checks need no event loop.
    emit qx::controller::OnlineBackupController::getInstance()->signal_switchOnlineState(
        logged, qx::online::onlineError_t(0));
    // Shown or not in the band (which a local edition hides whole).
    QCOMPARE(!window->onlineNotLoggedPanel()->isHidden(), offer);
    // isHidden() tells only whether this panel itself was hidden, whatever its parent does. In a
    // local edition with an account the band is invisible, and isVisible() would give false here
    // although the panel is switched on.
    QCOMPARE(!window->onlineLoggedPanel()->isHidden(), account);
    QCOMPARE(qx::test::child<QWidget>(*window, "onlineWidget")->isVisible(), supported);
    QCOMPARE(requests.count(), backupRequests);
    QCOMPARE(window->onlineNotLoggedPanel()->isVisitMode(), visiting && supported);
    // Guarded by the count, since reading the first entry of an empty spy would be out of range.
    // The request's first argument has to be false after a plain change of state.
    if (backupRequests > 0)
        QCOMPARE(requests.at(0).at(0).toBool(), false);
    // Back to logged out: the offer again (in an online edition).
    emit qx::controller::OnlineBackupController::getInstance()->signal_switchOnlineState(
        false, qx::online::onlineError_t(0));
    QCOMPARE(!window->onlineNotLoggedPanel()->isHidden(), supported);
    QVERIFY(window->onlineLoggedPanel()->isHidden());
    // An index below zero means that the account panel was taken out of the band's layout, not
    // just hidden in it. The rows with another computer's vault are exempt from this.
    QVERIFY(
        qx::test::child<QWidget>(*window, "onlineWidget")->layout()->indexOf(window->onlineLoggedPanel()) <
            0 ||
        visiting);
}

// A login made while the online dialog is open leads to the settings and not straight to a backup:
// the dialog closes, the settings window appears and no backup request is sent. In onlineState(),
// without the dialog, a login on the own computer sends one request.
void LockvaneMainWindowCommandsTest::loginFromTheOnlineDialogOpensTheSettings()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    QSignalSpy requests(qx::core::BackupActionController::getInstance().data(),
                        &qx::core::BackupActionController::signal_processBackupOnlineCondition);
    emit window->onlineNotLoggedPanel()->signal_displayOnlinePopup();
    // A QPointer turns null if the dialog is deleted. The dialog must survive being hidden,
    // because the same object is expected back on the second request and is still read after the
    // login.
    QPointer<qx::view::LockvaneOnlineDialog> dialog = window->onlineDialog();
    QVERIFY(dialog != nullptr && dialog->isVisible());
    QVERIFY(dialog->parentWidget() == window.get());
    // Shown again, the same dialog.
    dialog->hide();
    emit window->onlineNotLoggedPanel()->signal_displayOnlinePopup();
    QVERIFY(window->onlineDialog() == dialog.data() && dialog->isVisible());
    emit qx::controller::OnlineBackupController::getInstance()->signal_switchOnlineState(
        true, qx::online::onlineError_t(0));
    QVERIFY(!dialog->isVisible());
    QVERIFY(window->advancedSettingsWindow() != nullptr && window->advancedSettingsWindow()->isVisible());
    QCOMPARE(requests.count(), 0);
    QVERIFY(!window->onlineLoggedPanel()->isHidden());
}

// The emit has to return with the message still open, so the warning must not run an event loop of
// its own; the checks below find it as a child of the window.
void LockvaneMainWindowCommandsTest::aDropWithoutUrlsOnTheAccountPanelWarns()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    emit window->onlineLoggedPanel()->signal_urlErrorDropped();
    qx::view::MessageDialog* message = window->findChild<qx::view::MessageDialog*>();
    QVERIFY(message != nullptr && message->isVisible());
    QVERIFY(message->label()->text().contains("T(QT_QJ_DRAG_IN_ERROR_URL_NOT_FOUND)"));
    QVERIFY(qx::fake::calls("qxBackup_uploadDroppedItems").empty());
}

// The default profile varies so that accepting is seen to write back the name that was set, and
// not simply the name of the open vault.
void LockvaneMainWindowCommandsTest::settingsAcceptedOrCancelled_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("boxShown");
    QTest::addColumn<QString>("defaultProfile");
    QTest::newRow("accepted, box shown, this vault the default") << true << true << kVault;
    QTest::newRow("accepted, box hidden, another default") << true << false << "Other";
    QTest::newRow("cancelled, box shown") << false << true << kVault;
    QTest::newRow("cancelled, box hidden") << false << false << kVault;
}

void LockvaneMainWindowCommandsTest::settingsAcceptedOrCancelled()
{
    QFETCH(bool, accept);
    QFETCH(bool, boxShown);
    QFETCH(QString, defaultProfile);
    profile_ = start();
    qx::model::ModelLazyFactory::getProfileManager()->setDefaultProfile(defaultProfile);
    const QSharedPointer<qx::model::BackupOptionsModel> options = profile_->getOptionModel();
    for (qx::model::SyncRuleLocation location : {qx::model::LOCAL, qx::model::ONLINE})
        options->addSyncRule(
            QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(location, qx::model::FILE)));
    // Starts from the local rule, so the later check for the online location shows that opening
    // the settings made the switch.
    options->selectSyncRuleLocation(qx::model::LOCAL);
    std::unique_ptr<LockvaneMainWindow> window = make();
    // The settings hide the box while they are open. Closing them must bring back the state set
    // here: a box hidden before stays hidden.
    window->vaultBox()->setVisible(boxShown);
    TrayLog tray(*window);
    QSignalSpy requests(qx::core::BackupActionController::getInstance().data(),
                        &qx::core::BackupActionController::signal_processBackupOnlineCondition);
    // The slot is called by its name, which the compiler does not check; after a renaming
    // invokeMethod returns false and the test fails here. The call comes back with the settings
    // still open, so they must be shown without blocking.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_openAdvancedSettings"));
    qx::view::AdvancedOptionsWidgetWindow* settings = window->advancedSettingsWindow();
    QVERIFY(settings != nullptr && settings->isVisible());
    QVERIFY(settings->parentWidget() == window.get());
    QCOMPARE(settings->windowModality(), Qt::WindowModal);
    QVERIFY(!window->vaultBox()->isVisible());
    QCOMPARE(tray.text, QString("-"));
    QCOMPARE(currentLocation(profile_), int(qx::model::ONLINE));
    // Forgets the engine calls made while starting and opening, so the counts below belong to the
    // accept or the reject alone.
    qx::fake::clearCalls();
    if (accept)
        settings->accept();
    else
        settings->reject();
    QCOMPARE(window->vaultBox()->isVisible(), boxShown);
    QCOMPARE(tray.text, QString("-+"));
    const auto called = [](const char* function) { return int(qx::fake::calls(function).size()); };
    // Accepting writes the profile and the default name to the engine, stops the running sync and
    // asks for one online backup. It must not read the profile again.
    if (accept) {
        QCOMPARE(called("qxBackup_UpdateCurrentProfile"), 1);
        QCOMPARE(called("qxBackup_SetDefaultProfile"), 1);
        QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackup_SetDefaultProfile")[0].args.at(0)),
                 defaultProfile);
        QCOMPARE(profile_->isDefaultProfile(), defaultProfile == kVault);
        QCOMPARE(called("qxBackup_StopSync"), 1);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(called("qxBackup_ReadProfile"), 0);
    } else {
        // Cancelling reads this vault's profile from the engine again and writes nothing. The
        // online rule stays the current one afterwards, although the local one was selected before
        // the opening.
        QCOMPARE(called("qxBackup_ReadProfile"), 1);
        QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackup_ReadProfile")[0].args.at(0)), kVault);
        QCOMPARE(called("qxBackup_UpdateCurrentProfile"), 0);
        QCOMPARE(requests.count(), 0);
        QCOMPARE(currentLocation(profile_), int(qx::model::ONLINE));
    }
}

// The first row is the control: it proves that this estimate does raise the warning while the
// window is open. Without it, the empty message list expected in the other rows would prove
// nothing.
void LockvaneMainWindowCommandsTest::settingsEndStopsTheEstimate_data()
{
    QTest::addColumn<QString>("end"); // how the window ends before the estimate's result is polled
    QTest::newRow("still open: the warning shows") << "none";
    QTest::newRow("title bar's close button") << "title bar";
    QTest::newRow("close() from code") << "close";
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("Apply") << "apply";
}

// The steps depend on their order: open the settings, which starts an estimate, put a finished
// result in the queue, end the window, and only then poll. This reproduces a result that arrives
// after the window has gone.
void LockvaneMainWindowCommandsTest::settingsEndStopsTheEstimate()
{
    QFETCH(QString, end);
    profile_ = start();
    // An account of 1000 bytes: any larger estimate exceeds it.
    profile_->setTotalOnlineSpace("1000");
    const QSharedPointer<qx::model::BackupOptionsModel> options = profile_->getOptionModel();
    for (qx::model::SyncRuleLocation location : {qx::model::LOCAL, qx::model::ONLINE})
        options->addSyncRule(
            QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(location, qx::model::FILE)));
    std::unique_ptr<LockvaneMainWindow> window = make();
    QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_openAdvancedSettings"));
    QPointer<qx::view::AdvancedOptionsWidgetWindow> settings = window->advancedSettingsWindow();
    QVERIFY(!settings.isNull() && settings->isVisible());
    // Makes sure that the opening started an estimate, so there is something for the closing to
    // stop.
    QVERIFY(!qx::fake::calls("qxBackup_StartSizeEstimator").empty());
    // The messages that show from here on, answered and kept.
    QStringList messages;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
        // A warning shown in a blocking way would hold up the test for good. The timer keeps
        // firing inside the warning's own event loop and accepts it there. The cast passes over
        // other modal windows, such as the settings.
        if (auto* dialog = qobject_cast<qx::view::MessageDialog*>(QApplication::activeModalWidget())) {
            messages << dialog->label()->text();
            dialog->accept();
        }
    });
    answer.start(5);
    // The engine's result is there already, not yet polled.
    QStringList queued{"<event type=\"size_estimate\"><size>5000000</size><count>12</count></event>"};
    // Hands the queued event out once and empties the queue, so the first poll gets the estimate
    // and the second an empty list.
    qx::fake::setAnswer("qxBackup_GetEvents", [&queued](const qx::fake::Call&) {
        const QString events = "<events>" + queued.join(QString()) + "</events>";
        queued.clear();
        return qx::fake::Answer(events.toStdWString());
    });
    // Drops the start of the estimate made by the opening; otherwise it would stand in the list of
    // estimator calls compared at the end.
    qx::fake::clearCalls();
    if (end == "title bar") {
        // What the window system sends when its close button is pressed.
        QCloseEvent request;
        QApplication::sendEvent(settings.data(), &request);
    } else if (end == "close") {
        settings->close();
    } else if (end == "cancel") {
        qx::test::child<QPushButton>(*settings, "rejectButton")->click();
    } else if (end == "apply") {
        qx::test::child<QPushButton>(*settings, "okButton")->click();
    }
    if (end != "none") {
        QVERIFY(!settings->isVisible());
        // Each way of ending must stop the estimator exactly once. A count of two would mean that,
        // say, both the button and the close that follows it do so.
        QCOMPARE(int(qx::fake::calls("qxBackup_StopSizeEstimator").size()), 1);
    }
    // The result reaches the program on the poller's tick; one more tick
    // finds nothing.
    const QSharedPointer<qx::core::BackupActionController> engine = qx::core::BackupActionController::getInstance();
    QSignalSpy idle(engine.data(), &qx::core::BackupActionController::signal_nothingPolled);
    // The poller's slot is called by hand, so the test does not depend on when its timer fires.
    engine->slot_pollerTimer();
    engine->slot_pollerTimer();
    QCOMPARE(idle.count(), 1);
    // The size is stored in the options in every row, also after the window has ended. Only the
    // warning depends on the window still being open.
    QCOMPARE(options->getDeviceSizeEstimated(), quint64(5000000));
    // 5000000 bytes against an account of 1000 exceeds the space, so the open window warns, and
    // does so once over both polls.
    if (end == "none") {
        QCOMPARE(messages, QStringList{"T(QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED)"});
        return;
    }
    QCOMPARE(messages, QStringList());
    // Stopped once and not started again (Apply starts the estimate of the
    // choices it writes before the panel closes).
    QStringList estimator;
    for (const qx::fake::Call& call : qx::fake::calls())
        if (call.name == "qxBackup_StartSizeEstimator" || call.name == "qxBackup_StopSizeEstimator")
            estimator << QString::fromStdString(call.name).mid(9, 4);
    // The order counts as well: with Apply the stop has to come after the start, or an estimate
    // would still be running when the window is gone.
    const QStringList expected = end == "apply" ? QStringList{"Star", "Stop"} : QStringList{"Stop"};
    QCOMPARE(estimator, expected);
}

void LockvaneMainWindowCommandsTest::openingTheSettingsTwiceKeepsOne()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_openAdvancedSettings"));
    // A QPointer, since the second opening deletes this window and a plain pointer would be left
    // dangling. It must be null as soon as the slot returns; a deletion left to the event loop
    // would come too late for the check.
    QPointer<qx::view::AdvancedOptionsWidgetWindow> first = window->advancedSettingsWindow();
    QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_openAdvancedSettings"));
    QVERIFY(first.isNull());
    QCOMPARE(window->findChildren<qx::view::AdvancedOptionsWidgetWindow*>().size(), 1);
}

// An empty drop folder is a valid setting, and the vault's name then takes its place as the
// destination.
void LockvaneMainWindowCommandsTest::onlineDrop_data()
{
    QTest::addColumn<QString>("dropFolder");
    QTest::addColumn<QString>("destination");
    QTest::newRow("the profile's drop folder") << "Dropped online"
                                               << "Dropped online";
    QTest::newRow("no drop folder: the vault's name") << "" << kVault;
}

void LockvaneMainWindowCommandsTest::onlineDrop()
{
    QFETCH(QString, dropFolder);
    QFETCH(QString, destination);
    profile_ = start();
    profile_->setOnlineDropFolder(dropFolder);
    std::unique_ptr<LockvaneMainWindow> window = make();
    const QList<QUrl> urls = {QUrl::fromLocalFile("/home/anna/a.txt")};
    // Q_ARG passes the type by name, and invokeMethod compares it with the slot's signature when
    // it runs. A changed parameter type shows up here as a failed call, not as a compile error.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_dropFileOnline", Q_ARG(QList<QUrl>, urls)));
    // A drop stops the sync once and starts one upload. Only the counts are checked here, not
    // which of the two calls came first.
    QCOMPARE(int(qx::fake::calls("qxBackup_StopSync").size()), 1);
    const std::vector<qx::fake::Call> uploads = qx::fake::calls("qxBackup_uploadDroppedItems");
    QCOMPARE(int(uploads.size()), 1);
    QCOMPARE(QString::fromStdWString(uploads[0].args.at(0)), destination);
}

// Only the begin and the end of a drop are announced; single items would flood the tray. An end
// that comes with a null element stays silent too.
void LockvaneMainWindowCommandsTest::trayMessagesOfOnlineDrops_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("nullElement");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::newRow("82 begin") << 82 << false << "T(QT_BACKUP_BCKP_FOOTER_ONLINE_BACKUP_IN_PROGRESS)";
    QTest::newRow("83 an item") << 83 << false << "";
    QTest::newRow("84 end") << 84 << false << "T(QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_ONLINE_BACKUP_END)";
    QTest::newRow("84 without element") << 84 << true << "";
    QTest::newRow("another kind") << 39 << false << "";
}

void LockvaneMainWindowCommandsTest::trayMessagesOfOnlineDrops()
{
    QFETCH(int, kind);
    QFETCH(bool, nullElement);
    QFETCH(QString, message);
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    QSignalSpy tray(window.get(), &LockvaneMainWindow::signal_sendSystrayMessage);
    // The kind is cast from the table's plain number, which lets a row use a kind that has nothing
    // to do with drops.
    emit qx::core::BackupActionController::getInstance()->signal_processOnlineBackupDrop(
        nullElement ? QDomElement() : element("<event type=\"online_drop\"/>"),
        qx::core::lastRequestType_t(kind));
    // The count is checked first, so that the message is read only when one was sent, and a second
    // message for the same event fails the test.
    QCOMPARE(tray.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(tray.at(0).at(0).toString(), message);
}

void LockvaneMainWindowCommandsTest::campaignPage_data()
{
    QTest::addColumn<bool>("excluded");
    QTest::newRow("a campaign to show") << false;
    QTest::newRow("an excluded campaign") << true;
}

// The page's object is made once and reused for each later list. An excluded campaign still sets
// the page's campaign id but starts no web request.
void LockvaneMainWindowCommandsTest::campaignPage()
{
    QFETCH(bool, excluded);
    profile_ = start();
    // The excluded name is the id of the first campaign sent below. The options are set before the
    // window is made, so they are in place before any campaign arrives.
    profile_->getOptionModel()->setMarketingOptions(
        element(excluded ? "<marketing><blacklist><campaign>spring</campaign></blacklist></marketing>"
                         : "<marketing/>"));
    std::unique_ptr<LockvaneMainWindow> window = make();
    // A loopback address: the test only needs the load to start, not to succeed, and no outside
    // server is involved.
    const QString address = "https://127.0.0.1:1/spring";
    // An empty list makes the page and loads nothing.
    emit window->mainController()->signal_openMarketingWidget({});
    qx::view::MarketingCampaign* page = window->marketingCampaign();
    QVERIFY(page != nullptr);
    QVERIFY(page->parentWidget() == window.get());
    // The spy has to be in place before the first campaign, or a quick start of the load would be
    // missed; this is why the page is first made with an empty list. The web view is found by
    // object name as a plain QObject, so its signal is given as text.
    QSignalSpy started(page->findChild<QObject*>("webFrame"), SIGNAL(loadStarted()));
    emit window->mainController()->signal_openMarketingWidget({campaign("spring", address)});
    QVERIFY(window->marketingCampaign() == page);
    // Loaded either way; only a campaign not excluded is asked of the web.
    QCOMPARE(page->campaignId(), QString("spring"));
    if (excluded) {
        // Given time to start, nothing does.
        QTest::qWait(300);
        QCOMPARE(started.count(), 0);
    } else {
        // The load may start only once the event loop runs, so this checks repeatedly until it has
        // started or the time limit is reached.
        QTRY_VERIFY(started.count() > 0);
    }
    // Starting a load is not enough to show the page; it stays hidden in both rows.
    QVERIFY(!page->isVisible());
    // A second list reuses the page.
    emit window->mainController()->signal_openMarketingWidget({campaign("summer", address)});
    QVERIFY(window->marketingCampaign() == page);
    QCOMPARE(page->campaignId(), QString("summer"));
}

void LockvaneMainWindowCommandsTest::restoreCancelledEnablesTheTray()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    TrayLog tray(*window);
    // Armed before the slot is called, because the restore window is modal and the call returns
    // only after it has been answered.
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Rejected);
    QVERIFY(QMetaObject::invokeMethod(window.get(), "slot_openRestore"));
    QVERIFY(answer.answered());
    QCOMPARE(answer.className(), QString("qx::view::RestoreWidget"));
    // The tray is disabled for the time of the window and must be enabled again even though no
    // restore follows.
    QCOMPARE(tray.text, QString("-+"));
    QCOMPARE(int(qx::fake::calls("qxBackup_StartRestoreFromIdList").size()), 0);
    QVERIFY(window->logWindow() == nullptr);
}

void LockvaneMainWindowCommandsTest::restoreHandsTheTargetsOn_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("taken") << false;
    QTest::newRow("refused") << true;
}

void LockvaneMainWindowCommandsTest::restoreHandsTheTargetsOn()
{
    QFETCH(bool, refused);
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    // Set before the restore is requested, so the engine's start call itself returns the error.
    if (refused)
        qx::fake::setAnswer("qxBackup_StartRestoreFromIdList",
                            qx::fake::Answer::error(L"4", L"MEDIUM", L"refused"));
    // The restore works on options of its own, not on the profile's. Its targets come from the
    // rule selected here, so the online rule must be both added and selected.
    QSharedPointer<qx::model::BackupOptionsModel> options(new qx::model::BackupOptionsModel);
    QSharedPointer<qx::model::SyncRule> rule(new qx::model::SyncRule(qx::model::ONLINE, qx::model::FILE));
    options->addSyncRule(rule);
    options->selectSyncRuleLocation(qx::model::ONLINE);
    QDomDocument chosen;
    chosen.setContent(QString("<targets><target><id>OSRFS:/Letters/</id><name>Letters</name></target>"
                              "<target><id>OSRFS:/a.txt</id><name>a.txt</name></target></targets>"));
    rule->setTargets(chosen.documentElement().childNodes());
    QSharedPointer<qx::model::RestoreModel> restore(new qx::model::RestoreModel);
    window->doRestore(restore, "OSRFS:", options);
    // The rule holds bare target nodes. They are expected back inside a targets element, in the
    // same order and with two spaces of indentation per level; the comparison is exact, so the
    // line breaks count too.
    QCOMPARE(restore->getTargets(), QString("<targets>\n"
                                            "  <target>\n"
                                            "    <id>OSRFS:/Letters/</id>\n"
                                            "    <name>Letters</name>\n"
                                            "  </target>\n"
                                            "  <target>\n"
                                            "    <id>OSRFS:/a.txt</id>\n"
                                            "    <name>a.txt</name>\n"
                                            "  </target>\n"
                                            "</targets>\n"));
    // The engine is asked once in both rows. A refusal is neither tried again nor followed by a
    // progress window.
    QCOMPARE(int(qx::fake::calls("qxBackup_StartRestoreFromIdList").size()), 1);
    if (refused) {
        QVERIFY(window->logWindow() == nullptr);
        return;
    }
    qx::view::SyncLogDialog* progress = window->logWindow();
    QVERIFY(progress != nullptr && progress->isVisible());
    QVERIFY(progress->parentWidget() == window.get());
    // Closing it releases it.
    emit progress->signal_syncLogclose(false);
    // The window forgets the dialog as soon as the signal has been handled, so the pointer held
    // above must not be used from here on.
    QVERIFY(window->logWindow() == nullptr);
}

// The class is declared in a source file and not in a header, so the moc output it needs for its
// slots is included after it.
QX_TEST_CLASS(LockvaneMainWindowCommandsTest)
#include "LockvaneMainWindowCommandsTest.moc"
