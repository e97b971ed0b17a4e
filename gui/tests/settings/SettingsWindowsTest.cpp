// The settings windows over the fake engine, offscreen: the panel's size and
// owner, Apply following the panel, Apply writing the panel into the
// options before accepted(), Cancel and a log-out rejecting without writing,
// both leaving the options on their LOCAL rule, the texts after a language
// change, and the online variant's announcements.
#include "support/FolderTreeFixtures.h"
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "controller/FlowDialogs.h"
#include "controller/OnlineBackupController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/settings/AdvancedSettingsWidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <memory>

using qx::model::BackupOptionsModel;
using qx::model::BackupProfileModel;
using qx::view::AdvancedOptionsWidgetWindow;
using qx::view::AdvancedSettingsWidget;
using qx::view::LockvaneAdvancedDialog;

// The tests press the buttons of the two settings windows and compare the options and the dialog's
// signals afterwards. init() builds a profile with a LOCAL and an ONLINE file rule and puts an
// empty widget in place of the account panel, keeping its log-out callback. open() makes the plain
// window for one location, while the tests of the online variant build their dialog on the stack.
// The current rule is state shared by the options and the windows: it is selected before a window
// is used and must be LOCAL again once the window has ended.
class SettingsWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void panelSizeAndOwner();
    void applyFollowsThePanel();
    void applyWritesBeforeAccepted();
    void cancelAndLogOutReject_data();
    void cancelAndLogOutReject();
    void textsAfterALanguageChange();
    void onlineVariant();
    void onlineVariantAnnouncesItsEnd();

  private:
    // A profile with a LOCAL and an ONLINE file rule; the window opened on
    // `location` as its openers do.
    void open(qx::model::SyncRuleLocation location);
    QPushButton* button(const char* name) const { return m_window->findChild<QPushButton*>(name); }
    // The window hands out a guarded pointer, so this is valid only while m_window lives.
    AdvancedSettingsWidget* panel() const { return m_window->getAdvancedSettingWidget().data(); }

    QSharedPointer<BackupProfileModel> m_profile;
    QSharedPointer<BackupOptionsModel> m_options;
    std::unique_ptr<AdvancedOptionsWidgetWindow> m_window;
    // Filled when a window asks for its account panel. Calling it plays a log-out from the online
    // account.
    std::function<void()> m_logOut;
};

void SettingsWindowsTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
    QVERIFY(!qx::core::BackupActionController::getInstance().isNull());
    // The free space of 100 is the limit that applyFollowsThePanel() works against.
    qx::fake::setAnswer("qxBackup_GetDeviceCapacity",
                        qx::fake::Answer(L"<engine><device capacity=\"200\" free=\"100\"/></engine>"));
    // Set before any window exists, as the maker runs when a window asks for the panel. It
    // captures this test object, so cleanup() has to take it back.
    qx::controller::FlowDialogs::setAccountPanelMaker(
        [this](QSharedPointer<BackupProfileModel>, int, QWidget* parent, std::function<void()> loggedOut) {
            m_logOut = loggedOut;
            qx::controller::FlowDialogs::AccountPanel account;
            // The given parent owns the widget, so it goes with the window.
            account.widget = new QWidget(parent);
            return account;
        });
    m_profile.reset(new BackupProfileModel);
    m_profile->setProfileName("windows");
    m_options = m_profile->getOptionModel();
    // Clears whatever rules a new profile brings, so that exactly the two added below remain.
    m_options->removeAllSyncRules();
    m_options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    m_options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::ONLINE, qx::model::FILE)));
    m_options->selectSyncRuleLocation(qx::model::LOCAL);
}

void SettingsWindowsTest::cleanup()
{
    // The window goes first, then the callback it handed over and the maker that captures this
    // object.
    m_window.reset();
    m_logOut = nullptr;
    qx::controller::FlowDialogs::setAccountPanelMaker({});
}

void SettingsWindowsTest::open(qx::model::SyncRuleLocation location)
{
    m_window.reset(new AdvancedOptionsWidgetWindow(m_profile, nullptr));
    // The rule is selected before the tabs are updated for the same location, and both happen
    // before the window shows.
    m_options->selectSyncRuleLocation(location);
    panel()->updateTabList(location);
    m_window->show();
}

void SettingsWindowsTest::panelSizeAndOwner()
{
    open(qx::model::LOCAL);
    QCOMPARE(panel()->width(), 820);
    QVERIFY(m_window->isAncestorOf(panel()));
    QVERIFY(!button("okButton")->isHidden());
    QVERIFY(!button("rejectButton")->isHidden());
    QVERIFY(button("noButton")->isHidden());
    QVERIFY(button("closeButton")->isHidden());
    QCOMPARE(button("okButton")->text(), QString("T(BCKP_ADVANCED_SETTINGS_PANEL_APPLY_BTN)"));
    QCOMPARE(button("rejectButton")->text(), QString("T(BCKP_G_CANCEL)"));
    // The guarded pointer owns nothing: the panel goes with its window.
    const QPointer<AdvancedSettingsWidget> guarded = m_window->getAdvancedSettingWidget();
    // The guarded copy was taken beforehand, since panel() needs a living window. It turns null
    // only if the panel was deleted along with the window.
    m_window.reset();
    QVERIFY(guarded.isNull());
}

void SettingsWindowsTest::applyFollowsThePanel()
{
    open(qx::model::LOCAL);
    // The targets come from a throwaway options object. Only the list is taken over, and the model
    // under test stays the one the window shows.
    m_options->setTargets(qx::test::localOptionsWithTargets({"/srv"})->getTargets());
    m_options->updateOptions();
    // 200 MiB do not fit in 100.
    m_options->updateSizeEstimated(quint64(200) << 20);
    QVERIFY(!button("okButton")->isEnabled());
    QSignalSpy accepted(m_window.get(), &QDialog::accepted);
    // The button is disabled, so the click must neither accept nor close the window.
    QTest::mouseClick(button("okButton"), Qt::LeftButton);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(m_window->isVisible());
    // The estimate is in bytes: 50 << 20 is 52,428,800, which fits into the 100 MiB free. Apply
    // must come back in the same window.
    m_options->updateSizeEstimated(quint64(50) << 20);
    QVERIFY(button("okButton")->isEnabled());
}

void SettingsWindowsTest::applyWritesBeforeAccepted()
{
    open(qx::model::ONLINE);
    m_options->selectAllFiles(false);
    m_options->selectSomeFiles(true);
    m_options->updateOptions();
    panel()->findChild<QAbstractButton*>("otherCheckBox")->click();
    // Typed only: the text goes into the options with the next write.
    panel()->findChild<QLineEdit*>("othersFilesLineEdit")->setText("iso;img");
    // Set by hand, so that the check after Apply shows the window clearing it.
    qx::controller::OnlineBackupController::getInstance()->setAdvancedSetting(true);
    // Forgets the calls made while opening, so that the estimator stop found below belongs to
    // Apply.
    qx::fake::clearCalls();
    QString otherAtAccept;
    int locationAtAccept = 0;
    // The slot runs during accepted() and records what an opener would read at that moment.
    // Reading the options after the click could not tell whether they were written before the
    // signal or after it.
    connect(m_window.get(), &QDialog::accepted, this, [&] {
        // The ONLINE rule is asked for by name, because the current rule is already LOCAL by now.
        otherAtAccept = m_options->getSyncRule(qx::model::FILE, qx::model::ONLINE)->getOtherFiles();
        locationAtAccept = m_options->getCurrentSyncRule()->getLocation();
    });
    QSignalSpy rejected(m_window.get(), &QDialog::rejected);
    QTest::mouseClick(button("okButton"), Qt::LeftButton);
    // The typed semicolon is stored as a comma: "iso;img" becomes "iso,img".
    QCOMPARE(otherAtAccept, QString("iso,img"));
    QCOMPARE(locationAtAccept, int(qx::model::LOCAL));
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(m_window->result(), int(QDialog::Accepted));
    QVERIFY(!m_window->isVisible());
    QVERIFY(!qx::controller::OnlineBackupController::getInstance()->isOnAdvancedSettingWidget());
    QVERIFY(!qx::fake::calls("qxBackup_StopSizeEstimator").empty());
    // Saving is the opener's affair.
    QVERIFY(qx::fake::calls("qxBackup_UpdateCurrentProfile").empty());
}

void SettingsWindowsTest::cancelAndLogOutReject_data()
{
    QTest::addColumn<bool>("logOut");
    QTest::newRow("cancel") << false;
    QTest::newRow("online log-out") << true;
}

void SettingsWindowsTest::cancelAndLogOutReject()
{
    QFETCH(bool, logOut);
    open(qx::model::ONLINE);
    m_options->selectAllFiles(false);
    m_options->selectSomeFiles(true);
    m_options->selectOtherFiles(true);
    // "zip" is what the options hold and "iso" is only typed into the panel below, so finding
    // "zip" at the end proves that nothing was written.
    m_options->setCustomFileExtension("zip");
    m_options->updateOptions();
    panel()->findChild<QLineEdit*>("othersFilesLineEdit")->setText("iso");
    QSignalSpy accepted(m_window.get(), &QDialog::accepted);
    QSignalSpy rejected(m_window.get(), &QDialog::rejected);
    // Neither way out may go through the cancel signal of the window frame, so this spy has to
    // stay empty.
    QSignalSpy frameCancel(m_window.get(), &qx::view::QxWindow::signal_clickCancelButton);
    if (logOut) {
        // A callback is there only if the window really asked for its account panel.
        QVERIFY(m_logOut);
        m_logOut();
    } else {
        QTest::mouseClick(button("rejectButton"), Qt::LeftButton);
    }
    // Exactly one rejection: the window must not end twice, whichever way it was left.
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(accepted.count(), 0);
    QCOMPARE(frameCancel.count(), 0);
    QCOMPARE(m_options->getSyncRule(qx::model::FILE, qx::model::ONLINE)->getOtherFiles(), QString("zip"));
    QCOMPARE(m_options->getCurrentSyncRule()->getLocation(), qx::model::LOCAL);
    QVERIFY(!m_window->isVisible());
}

void SettingsWindowsTest::textsAfterALanguageChange()
{
    open(qx::model::LOCAL);
    // Set after the window opened, so its texts still have the "T(...)" form. Only a new
    // translation gives "L(...)".
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        return qx::fake::Answer(L"L(" + call.args.at(0) + L")");
    });
    m_window->slot_localize();
    QCOMPARE(button("okButton")->text(), QString("L(BCKP_ADVANCED_SETTINGS_PANEL_APPLY_BTN)"));
    QCOMPARE(button("rejectButton")->text(), QString("L(BCKP_G_CANCEL)"));
    // The window has to pass the change on to its panel as well, not just to its own buttons.
    QCOMPARE(panel()->findChild<QAbstractButton*>("liveBackupCheckBox")->text(),
             QString("L(BCKP_ADVANCED_SETTINGS_PANEL_LIVEBACKUP)"));
}

void SettingsWindowsTest::onlineVariant()
{
    LockvaneAdvancedDialog dialog(m_profile, nullptr);
    AdvancedSettingsWidget* variant = dialog.getAdvancedSettingWidget().data();
    QCOMPARE(variant->size(), QSize(800, 350));
    // init() left the LOCAL rule selected and nothing here changes it, so the online mode comes
    // from the dialog itself.
    QVERIFY(variant->isOnlineMode());
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QVERIFY(!dialog.isVisible());
    dialog.show();
    // The online size filter lies in the main option frame, hidden here.
    QVERIFY(!variant->findChild<QWidget*>("onlineMainOptionFrame")->isVisible());
    // isHidden() looks at the frame's own state alone, while isVisible() above would also be false
    // because of a hidden parent.
    QVERIFY(!variant->findChild<QWidget*>("onlineOptionFrame")->isHidden());
    QCOMPARE(variant->findChild<QTabWidget*>("tabWidget")->count(), 1);
}

void SettingsWindowsTest::onlineVariantAnnouncesItsEnd()
{
    for (const bool apply : {true, false}) {
        // Selected anew in each round, because the end of the previous dialog puts the options
        // back on LOCAL.
        m_options->selectSyncRuleLocation(qx::model::ONLINE);
        LockvaneAdvancedDialog dialog(m_profile, nullptr);
        dialog.show();
        QSignalSpy announced(&dialog, &LockvaneAdvancedDialog::signal_advancedOkClicked);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QTest::mouseClick(dialog.findChild<QPushButton*>(apply ? "okButton" : "rejectButton"),
                          Qt::LeftButton);
        QCOMPARE(announced.count(), 1);
        // The signal comes for both buttons, once each, and its argument tells them apart: true
        // for Apply, false for Cancel.
        QCOMPARE(announced.at(0).at(0).toBool(), apply);
        QCOMPARE(accepted.count(), apply ? 1 : 0);
        QCOMPARE(m_options->getCurrentSyncRule()->getLocation(), qx::model::LOCAL);
    }
}

QX_TEST_CLASS(SettingsWindowsTest)
#include "SettingsWindowsTest.moc"
