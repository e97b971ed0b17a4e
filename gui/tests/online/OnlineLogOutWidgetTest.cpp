// The logged-in account panel over the fake engine: what shows at each
// location, by online restore and by the advanced-setting flag at
// construction (the spacer beside the restore button included), what the
// settings button does there, the account line refreshed at each show, the
// files link opened only over https, and the settings window: built once
// over the login model's profile (nothing without one), the online rule
// and tab chosen each time, the panel inside it at 2 when opened from 1,
// accepted (saved, default profile, an online backup asked at 4) and
// cancelled (read again, the local rule), the tray disabled around it all.
#include "online/OnlineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "controller/FlowDialogs.h"
#include "core/AppActionController.h"
#include "model/BackupManagerInstallationModel.h"
#include "model/BackupOptionsModel.h"
#include "model/SyncRule.h"
#include "view/online/OnlineLogOutWidget.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/settings/AdvancedSettingsWidget.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

using qx::controller::OnlineBackupController;
using qx::model::BackupProfileModel;
using qx::test::child;
using qx::view::OnlineLogOutWidget;
using qx::view::WidgetLocation;

namespace {

// Makes a profile holding exactly two file rules, one local and one online, and leaves the local
// one selected. Tests can then tell whether the settings window moved the selection to the online
// rule and whether closing it moved it back.
QSharedPointer<BackupProfileModel> profileWithRules(const QString& name)
{
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setProfileName(name);
    profile->setOnlineLogin("bob@example.com");
    profile->setOnlinePwd("secret");
    const QSharedPointer<qx::model::BackupOptionsModel> options = profile->getOptionModel();
    // Emptied first, so that the two rules added below are the only ones, whatever a new profile
    // starts with.
    options->removeAllSyncRules();
    options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::ONLINE, qx::model::FILE)));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    return profile;
}

// Dereferences the selected rule without a check, so the profile needs one; profileWithRules
// leaves the local rule selected.
qx::model::SyncRuleLocation currentRule(const BackupProfileModel& profile)
{
    return profile.getOptionModel()->getCurrentSyncRule()->getLocation();
}

// What shows, "setup info link restore" among the visible ones, and the
// spacer after the restore button.
QString visibleParts(const OnlineLogOutWidget& panel)
{
    // isVisibleTo asks whether a part would show if the panel were shown, so the answer does not
    // depend on the panel being on screen. The order of the tests below fixes the order of the
    // words the tables expect.
    QStringList parts;
    if (child<QWidget>(panel, "logoutSetupWidget")->isVisibleTo(&panel))
        parts << "setup";
    if (child<QWidget>(panel, "onlineAccountInfoWidget")->isVisibleTo(&panel))
        parts << "info";
    if (child<QWidget>(panel, "accountAccessLink")->isVisibleTo(&panel))
        parts << "link";
    if (child<QWidget>(panel, "restoreButton")->isVisibleTo(&panel))
        parts << "restore";
    // The spacer is found by position: it has to stay the second item of the layout. spacerItem()
    // gives null for an item of another kind, and the lines below dereference it.
    const QSpacerItem* spacer = child<QHBoxLayout>(panel, "horizontalLayout")->itemAt(1)->spacerItem();
    // The gap is always reported, even when it takes no room: a width hint of 20 with an expanding
    // policy reads "gap 20 expanding", and a closed one "gap 0 fixed".
    parts << QString("gap %1 %2")
                 .arg(spacer->sizeHint().width())
                 .arg(spacer->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding ? "expanding" : "fixed");
    return parts.join(' ');
}

} // namespace

// Each test builds its own panel over the state init prepares and drives it through its real
// buttons. Opening the settings blocks in the window's event loop, so whatever must happen inside
// the window is queued before the click.
class OnlineLogOutWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void locations_data();
    void locations();
    void theAccountLineIsReadAtEachShow();
    void theFilesLinkOpensOnlyOverHttps_data();
    void theFilesLinkOpensOnlyOverHttps();
    void restoreIsBracketedByTheTraySignals();
    void atThePanelLocationTheHostOpensTheSettings();
    void theWindowIsBuiltOnceAndAcceptedSaves();
    void acceptedAtLocationFourAsksForAnOnlineBackup();
    void cancelReadsTheProfileAgain();
    void fromTheSetUpTheWindowsPanelStandsAtTwo();
    void withoutABackupProfileNothingOpens();

  private:
    // The panel's settings button, its window applied or cancelled (after
    // `during` ran inside it).
    void clickSettings(OnlineLogOutWidget& panel, bool apply, const std::function<void()>& during = {});

    // Tests change its fields before they build a panel, for instance onlineRestore, which decides
    // whether the restore button shows at locations 3 and 4.
    QSharedPointer<edition::TestEdition> m_edition;
    // The same object is set in the login model, so comparing panel.profile() with it shows which
    // profile the settings were opened over.
    QSharedPointer<BackupProfileModel> m_profile;
    // The signals of a panel, logged in the order they arrive. One shared list can prove an order,
    // which separate signal spies with their counts could not.
    QStringList m_tray;
};

void OnlineLogOutWidgetTest::init()
{
    m_edition = onlinetest::freshStart();
    qx::fake::setAnswer("qxBackup_GetDeviceCapacity",
                        qx::fake::Answer(L"<engine><device capacity=\"200\" free=\"100\"/></engine>"));
    m_profile = profileWithRules("vault");
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(m_profile);
    // The maker is held statically, outside the test object, so it would outlive the test; cleanup
    // replaces it with an empty one.
    qx::controller::FlowDialogs::setAccountPanelMaker(&OnlineLogOutWidget::makeForSettings);
    m_tray.clear();
}

// Undoes the shared state a test may have touched, here rather than at the end of each test: a
// failing QVERIFY or QCOMPARE returns early and would skip a reset written there.
void OnlineLogOutWidgetTest::cleanup()
{
    qx::controller::FlowDialogs::setAccountPanelMaker({});
    qx::model::ModelLazyFactory::setProfileManagerForTesting(QSharedPointer<qx::model::AbstractProfileManager>());
    // The flag sits in the controller singleton. Left set, it would turn the next test's settings
    // button into a log-out button.
    OnlineBackupController::getInstance()->setAdvancedSetting(false);
    m_profile.clear();
    onlinetest::finish();
}

// "parts" is the text visibleParts builds. "does" is the outcome of clicking the settings button:
// "window" for the panel's own settings window, "host" for a signal asking the host to open it,
// "logout" for a log-out.
void OnlineLogOutWidgetTest::locations_data()
{
    QTest::addColumn<int>("location");
    QTest::addColumn<bool>("onlineRestore");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("does");
    const QString options = "T(QT_BACKUP_BCKP_SETUP_OPTIONS)", logout = "T(QT_BACKUP_BCKP_ONLINE_LOGOUT)";
    QTest::newRow("1") << 1 << true << false << "setup gap 0 fixed" << options << "window";
    QTest::newRow("2") << 2 << true << false << "info link gap 0 fixed" << options << "window";
    // Differs from the row above only by the flag: the same parts show, but the button's text and
    // its effect both become the log-out.
    QTest::newRow("2 in a settings window") << 2 << true << true << "info link gap 0 fixed" << logout << "logout";
    // At locations 3 and 4 the restore button and the spacer go together: with online restore the
    // gap is 20 and expanding, without it the button goes and the gap closes to 0.
    QTest::newRow("3 restore") << 3 << true << false << "info link restore gap 20 expanding" << options << "host";
    QTest::newRow("3 no restore") << 3 << false << false << "info link gap 0 fixed" << options << "host";
    QTest::newRow("4 restore") << 4 << true << false << "info link restore gap 20 expanding" << options
                               << "window";
    QTest::newRow("4 no restore") << 4 << false << false << "info link gap 0 fixed" << options << "window";
    // Another value leaves the form as designed.
    QTest::newRow("7") << 7 << true << false << "setup info link restore gap 40 expanding" << options
                       << "window";
}

void OnlineLogOutWidgetTest::locations()
{
    QFETCH(int, location);
    QFETCH(bool, onlineRestore);
    QFETCH(bool, flag);
    QFETCH(QString, parts);
    QFETCH(QString, button);
    QFETCH(QString, does);
    m_edition->onlineRestore = onlineRestore;
    const QSharedPointer<OnlineBackupController> online = OnlineBackupController::getInstance();
    // Set only while the panel is constructed and cleared before it is shown. The row with the
    // flag still expects the log-out text and action, so the panel has to remember the value it
    // was built with.
    online->setAdvancedSetting(flag);
    OnlineLogOutWidget panel(m_profile, WidgetLocation(location), nullptr);
    online->setAdvancedSetting(false);
    panel.show();
    QCOMPARE(visibleParts(panel), parts);
    QPushButton* settings = child<QPushButton>(panel, "advancedSettingsButton");
    QCOMPARE(settings->text(), button);
    // A later language change keeps the text the wiring goes with.
    panel.slot_localize();
    QCOMPARE(settings->text(), button);

    QSignalSpy loggedOut(&panel, &OnlineLogOutWidget::signal_onlineLogout);
    QSignalSpy host(&panel, &OnlineLogOutWidget::signal_openOnlineSetting);
    bool windowShown = false;
    // Queued before the click because an opened window holds the click until it closes; the shot
    // then runs inside the window's event loop and cancels it. The panel is the context object, so
    // where no window opens the shot is not called once the panel is gone, and its references to
    // locals are not used late.
    QTimer::singleShot(0, &panel, [&] {
        if (panel.settingsWindow() != nullptr && panel.settingsWindow()->isVisible()) {
            windowShown = true;
            QMetaObject::invokeMethod(panel.settingsWindow(), "slot_clickCancelButton");
        }
    });
    // Returns only after a window it opened has closed, so windowShown can be read straight after
    // it.
    QTest::mouseClick(settings, Qt::LeftButton);
    // Stays empty, and so matches no row, when nothing happened or when a signal came twice: the
    // counts must be exactly 1.
    QString done;
    if (loggedOut.count() == 1)
        done = "logout";
    else if (host.count() == 1)
        done = "host";
    else if (windowShown)
        done = "window";
    QCOMPARE(done, does);
    // Logging out also empties the password that profileWithRules had set to "secret".
    if (does == "logout")
        QVERIFY(m_profile->getOnlinePwd().isEmpty());
}

void OnlineLogOutWidgetTest::theAccountLineIsReadAtEachShow()
{
    OnlineLogOutWidget panel(m_profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    panel.show();
    QLabel* email = child<QLabel>(panel, "emailLabel");
    QCOMPARE(email->text(), QString("bob@example.com"));
    panel.hide();
    m_profile->setOnlineLogin("alice@example.com");
    // The login has changed but the hidden panel still shows the old one: the line is read on
    // show, not whenever the profile changes.
    QCOMPARE(email->text(), QString("bob@example.com"));
    // Moved while hidden: both follow at the next show.
    panel.setWidgetLocation(qx::view::WIDGET_LOCATION_SETUP);
    panel.show();
    QCOMPARE(email->text(), QString("alice@example.com"));
    // The same parts as row "1" of the locations table, reached here by moving an existing panel
    // instead of constructing one there.
    QCOMPARE(visibleParts(panel), QString("setup gap 0 fixed"));
}

// An empty "opened" means that no address may be handed to the desktop; the https answer must come
// through unchanged, query included.
void OnlineLogOutWidgetTest::theFilesLinkOpensOnlyOverHttps_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("opened");
    QTest::newRow("https") << "https://files.example/login?uat=abc" << "https://files.example/login?uat=abc";
    QTest::newRow("http") << "http://files.example/login?uat=abc" << "";
    QTest::newRow("empty") << "" << "";
}

void OnlineLogOutWidgetTest::theFilesLinkOpensOnlyOverHttps()
{
    QFETCH(QString, answer);
    QFETCH(QString, opened);
    qx::fake::setAnswer("qxBackup_OnlineGetSearchLink", qx::fake::Answer(answer.toStdWString()));
    // The list of opened addresses is emptied so that the first entry can only come from the click
    // below.
    qx::test::clearOpenedUrls();
    OnlineLogOutWidget panel(m_profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    QTest::mouseClick(child<QPushButton>(panel, "accountAccessLink"), Qt::LeftButton);
    // A fresh automatic login first.
    QCOMPARE(onlinetest::callsOf({"qxBackup_OnlineGetSearchLink"}), QStringList{"qxBackup_OnlineGetSearchLink(true)"});
    // With nothing opened the left side is a null QString, which compares equal to the empty text
    // of the table.
    QCOMPARE(qx::test::openedUrls().isEmpty() ? QString() : qx::test::openedUrls().first().toString(), opened);
}

void OnlineLogOutWidgetTest::restoreIsBracketedByTheTraySignals()
{
    // Needed for the restore button to show at this location; without it the button is hidden, as
    // the "3 no restore" row has it.
    m_edition->onlineRestore = true;
    OnlineLogOutWidget panel(m_profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    connect(&panel, &OnlineLogOutWidget::signal_disableSysTray, this, [this] { m_tray << "disable"; });
    connect(&panel, &OnlineLogOutWidget::signal_openRestore, this, [this] { m_tray << "restore"; });
    connect(&panel, &OnlineLogOutWidget::signal_enableSysTray, this, [this] { m_tray << "enable"; });
    panel.show();
    QTest::mouseClick(child<QPushButton>(panel, "restoreButton"), Qt::LeftButton);
    // The exact sequence matters: the tray is disabled before the restore is asked for and enabled
    // only after the handlers of that signal have returned.
    QCOMPARE(m_tray, QStringList({"disable", "restore", "enable"}));
}

void OnlineLogOutWidgetTest::atThePanelLocationTheHostOpensTheSettings()
{
    OnlineLogOutWidget panel(m_profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    connect(&panel, &OnlineLogOutWidget::signal_disableSysTray, this, [this] { m_tray << "disable"; });
    connect(&panel, &OnlineLogOutWidget::signal_openOnlineSetting, this, [this] { m_tray << "settings"; });
    connect(&panel, &OnlineLogOutWidget::signal_enableSysTray, this, [this] { m_tray << "enable"; });
    QTest::mouseClick(child<QPushButton>(panel, "advancedSettingsButton"), Qt::LeftButton);
    QCOMPARE(m_tray, QStringList({"disable", "settings", "enable"}));
    // Here the panel only emits a signal: it builds no window of its own and leaves the
    // controller's flag alone.
    QVERIFY(panel.settingsWindow() == nullptr);
    QVERIFY(!OnlineBackupController::getInstance()->isOnAdvancedSettingWidget());
}

// The shot is queued first, since the click does not return until the window closes. It runs
// `during` while the window is open, then invokes the slot of the chosen button, which ends the
// loop and lets the click return.
void OnlineLogOutWidgetTest::clickSettings(OnlineLogOutWidget& panel, bool apply,
                                           const std::function<void()>& during)
{
    // The window's own buttons, from inside its event loop.
    bool answered = false;
    QTimer::singleShot(0, &panel, [&] {
        qx::view::AdvancedOptionsWidgetWindow* window = panel.settingsWindow();
        // Leaves `answered` false, so a window that never opened fails the check at the end.
        if (window == nullptr || !window->isVisible())
            return;
        if (during)
            during();
        // The slot is looked up by name at run time, so renaming it still compiles; invokeMethod
        // then returns false and the check below fails.
        answered = QMetaObject::invokeMethod(window, apply ? "slot_clickOkButton" : "slot_clickCancelButton");
    });
    QTest::mouseClick(child<QPushButton>(panel, "advancedSettingsButton"), Qt::LeftButton);
    // A failed QVERIFY returns from this helper only. The calling test goes on, so it has to check
    // for itself a window pointer it means to use.
    QVERIFY(answered);
}

// Opens the settings twice on one panel and accepts both times, comparing the window, the profile,
// the engine calls and the default-profile state after each round.
void OnlineLogOutWidgetTest::theWindowIsBuiltOnceAndAcceptedSaves()
{
    // The panel was made over another copy of the profile: the window is
    // built over the login model's.
    const QSharedPointer<BackupProfileModel> first = profileWithRules("vault");
    QSharedPointer<qx::model::AbstractProfileManager> manager(new qx::model::BackupManagerInstallationModel);
    qx::model::ModelLazyFactory::setProfileManagerForTesting(manager);
    OnlineLogOutWidget panel(first, qx::view::WIDGET_LOCATION_OTHER, nullptr);
    connect(&panel, &OnlineLogOutWidget::signal_disableSysTray, this, [this] { m_tray << "disable"; });
    connect(&panel, &OnlineLogOutWidget::signal_enableSysTray, this, [this] { m_tray << "enable"; });
    // Watches the login model's profile, not `first`, so an update seen here proves which of the
    // two copies was written.
    QSignalSpy updated(m_profile->getOptionModel().data(), &qx::model::BackupOptionsModel::signal_optionsUpdated);
    // Forgets the calls made while building the panel and the profiles, so that the lists below
    // hold only what accepting the window sent.
    qx::fake::clearCalls();

    // The user makes the vault this computer's default profile, and applies.
    const auto chooseDefault = [&panel](const QString& name) {
        // Looked up on each call, because the window does not exist until the first click has
        // built it.
        QComboBox* profiles = child<QComboBox>(*panel.settingsWindow(), "combobox");
        // setCurrentText on a box that is not editable ignores a text missing from its list, so
        // the name is added first when it is not there.
        if (profiles->findText(name) < 0)
            profiles->addItem(name);
        profiles->setCurrentText(name);
    };
    clickSettings(panel, true, [&] { chooseDefault("vault"); });
    qx::view::AdvancedOptionsWidgetWindow* window = panel.settingsWindow();
    QVERIFY(window != nullptr);
    // Being a child of the panel, the window is destroyed with it and stays alive between
    // openings.
    QCOMPARE(window->parentWidget(), &panel);
    // The panel was given `first`; opening the settings moved it over to the login model's
    // profile.
    QCOMPARE(panel.profile(), m_profile);
    QVERIFY(updated.count() >= 1);
    QCOMPARE(m_tray, QStringList({"disable", "enable"}));
    // Two calls for both names together, and the next line finds exactly one of them to be the
    // default-profile call, so the profile itself was saved once.
    QCOMPARE(onlinetest::callsOf({"qxBackup_UpdateCurrentProfile", "qxBackup_SetDefaultProfile"}).size(), 2);
    QCOMPARE(onlinetest::callsOf({"qxBackup_SetDefaultProfile"}), QStringList{"qxBackup_SetDefaultProfile(vault)"});
    QVERIFY(m_profile->isDefaultProfile());
    // The window's close put the local rule back and cleared the flag.
    QCOMPARE(currentRule(*m_profile), qx::model::LOCAL);
    QVERIFY(!OnlineBackupController::getInstance()->isOnAdvancedSettingWidget());

    // Again: the same window and model, the online rule and tab chosen once
    // more.
    window->getAdvancedSettingWidget()->updateTabList(qx::model::LOCAL);
    qx::fake::clearCalls();
    // Both start at the opposite of what is expected, so the checks fail if the lambda never runs.
    qx::model::SyncRuleLocation ruleInside = qx::model::LOCAL;
    bool onlineTabs = false;
    clickSettings(panel, true, [&] {
        ruleInside = currentRule(*m_profile);
        onlineTabs = window->getAdvancedSettingWidget()->isOnlineMode();
        chooseDefault("another");
    });
    QCOMPARE(ruleInside, qx::model::ONLINE);
    QVERIFY(onlineTabs);
    QCOMPARE(panel.settingsWindow(), window);
    // Also counts a hidden duplicate, which comparing the pointers alone would miss.
    QCOMPARE(panel.findChildren<qx::view::AdvancedOptionsWidgetWindow*>().size(), 1);
    QCOMPARE(panel.profile(), m_profile);
    QCOMPARE(onlinetest::callsOf({"qxBackup_SetDefaultProfile"}), QStringList{"qxBackup_SetDefaultProfile(another)"});
    // Choosing "another" as the default takes that state away from the vault, which had it after
    // the first round.
    QVERIFY(!m_profile->isDefaultProfile());
}

void OnlineLogOutWidgetTest::acceptedAtLocationFourAsksForAnOnlineBackup()
{
    // Location 2 is the counter-case: the same accepted window there must ask for no backup.
    for (const int location : {2, 4}) {
        OnlineLogOutWidget panel(m_profile, WidgetLocation(location), nullptr);
        // Made anew for each panel, so the count starts from 0 each time round the loop.
        QSignalSpy asked(qx::core::BackupActionController::getInstance().data(),
                         &qx::core::BackupActionController::signal_processBackupOnlineCondition);
        clickSettings(panel, true);
        QCOMPARE(asked.count(), location == 4 ? 1 : 0);
        if (location == 4)
            QCOMPARE(asked.at(0).at(0).toBool(), false);
    }
}

// Cancelling makes the engine read the vault's profile exactly once and sends no update, and the
// local rule is selected again afterwards.
void OnlineLogOutWidgetTest::cancelReadsTheProfileAgain()
{
    OnlineLogOutWidget panel(m_profile, qx::view::WIDGET_LOCATION_SETTINGS, nullptr);
    qx::fake::clearCalls();
    clickSettings(panel, false);
    QCOMPARE(onlinetest::callsOf({"qxBackup_ReadProfile"}), QStringList{"qxBackup_ReadProfile(vault)"});
    QVERIFY(onlinetest::callsOf({"qxBackup_UpdateCurrentProfile"}).isEmpty());
    QCOMPARE(currentRule(*m_profile), qx::model::LOCAL);
}

void OnlineLogOutWidgetTest::fromTheSetUpTheWindowsPanelStandsAtTwo()
{
    OnlineLogOutWidget panel(m_profile, qx::view::WIDGET_LOCATION_SETUP, nullptr);
    // Filled in while the window is open but still usable afterwards, because the panel keeps its
    // closed window and what it contains.
    OnlineLogOutWidget* inner = nullptr;
    bool flagInside = false;
    clickSettings(panel, false, [&] {
        // The cast gives null if the account panel is of another class, which the first check
        // below catches.
        inner = qobject_cast<OnlineLogOutWidget*>(panel.settingsWindow()->getAdvancedSettingWidget()->accountPanel());
        // Has to be read in here: closing the window clears the flag, so after the click it would
        // be false in any case.
        flagInside = OnlineBackupController::getInstance()->isOnAdvancedSettingWidget();
    });
    QVERIFY(inner != nullptr);
    QVERIFY(flagInside);
    QCOMPARE(int(inner->widgetLocation()), 2);
    // Built while the flag was set: it logs out, and says so.
    QVERIFY(inner->logsOut());
    QCOMPARE(child<QPushButton>(*inner, "advancedSettingsButton")->text(), QString("T(QT_BACKUP_BCKP_ONLINE_LOGOUT)"));
    // The window cleared the flag when it closed.
    QVERIFY(!OnlineBackupController::getInstance()->isOnAdvancedSettingWidget());
}

void OnlineLogOutWidgetTest::withoutABackupProfileNothingOpens()
{
    // Only the login model loses its profile. The panel still gets m_profile, which shows that its
    // own copy is not enough to open the window.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(QSharedPointer<qx::model::ProfileModel>());
    OnlineLogOutWidget panel(m_profile, qx::view::WIDGET_LOCATION_OTHER, nullptr);
    connect(&panel, &OnlineLogOutWidget::signal_disableSysTray, this, [this] { m_tray << "disable"; });
    connect(&panel, &OnlineLogOutWidget::signal_enableSysTray, this, [this] { m_tray << "enable"; });
    // Clicked directly, without the helper: no window is expected, and clickSettings would fail
    // when it found none.
    QTest::mouseClick(child<QPushButton>(panel, "advancedSettingsButton"), Qt::LeftButton);
    QVERIFY(panel.settingsWindow() == nullptr);
    // The enable signal has to follow even when nothing opened, or a host that reacted to the
    // first one would keep its tray disabled.
    QCOMPARE(m_tray, QStringList({"disable", "enable"}));
    QVERIFY(!OnlineBackupController::getInstance()->isOnAdvancedSettingWidget());
}

// The class with Q_OBJECT is declared in this source file, so its generated .moc has to be
// included here for the test's meta-object to be linked.
QX_TEST_CLASS(OnlineLogOutWidgetTest)
#include "OnlineLogOutWidgetTest.moc"
