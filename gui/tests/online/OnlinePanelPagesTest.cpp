// The online panel's pages over the fake engine: the creation page's box by
// edition and by what this computer created (a log-out bringing the box in
// line with the form again), its font sheet by physical resolution, the
// logged-in page at location 3 and elsewhere (progress panel, space from
// the profile, log-out), the visiting-computer page with and without an
// account and its two links, and the vault option box.
#include "online/OnlineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "model/BackupOptionsModel.h"
#include "view/online/OnlineFormWidget.h"
#include "view/online/OnlineLogOutWidget.h"
#include "view/online/OnlinePanelPages.h"
#include "view/online/OnlineRemoteWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using qx::controller::OnlineBackupController;
using qx::core::DesktopSettings;
using qx::test::child;
using qx::view::OnlineCreationWidget;
using qx::view::OnlineLoggedWidget;
using qx::view::OnlineLoginVisit;
using qx::view::OnlineVaultWidget;

namespace {

// "shown|hidden ticked|unticked login|creation" of the creation page.
QString boxAndForm(const OnlineCreationWidget& page)
{
    // The box and the form are read separately, so a disagreement between them shows in the text.
    // isHidden reports a child that was itself hidden, so the page need not be on screen.
    const QCheckBox* box = child<QCheckBox>(page, "logginCheckBox");
    return QString("%1 %2 %3")
        .arg(box->isHidden() ? "hidden" : "shown")
        .arg(box->isChecked() ? "ticked" : "unticked")
        .arg(page.form()->isLogginMode() ? "login" : "creation");
}

} // namespace

// Each test gets a fresh edition and a settings file in a folder of its own, then builds one page
// and reads its child widgets by object name.
class OnlinePanelPagesTest : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        m_edition = onlinetest::freshStart();
        // The settings file of this test's own install folder: by default the
        // install folder is the test program's, which other tests of the
        // folder run at the same time.
        m_install.reset(new QTemporaryDir(qx::test::scratchRoot() + "/install-XXXXXX"));
        QVERIFY(m_install->isValid());
        // Set before the settings are reset and written, so that the write below lands in the
        // temporary folder.
        qx::core::InstallPathSingleton::setInstallPath(m_install->path(), false);
        DesktopSettings::resetForTesting();
        // A known start: no account created from this computer. Tests that need the other case set
        // it themselves before the page reads it.
        DesktopSettings::setHasCreatedOnlineAccount(false);
    }
    // The settings and the install path are reset while the folder still exists; destroying the
    // QTemporaryDir then deletes it from disk.
    void cleanup()
    {
        onlinetest::finish();
        DesktopSettings::resetForTesting();
        qx::core::InstallPathSingleton::resetForTesting();
        m_install.reset();
    }

    void theCreationBoxByEdition_data();
    void theCreationBoxByEdition();
    void aLogOutBringsTheBoxInLineWithTheForm();
    void aOneAccountEditionComesBackInLoginMode();
    void theFontSheetFollowsThePhysicalResolution_data();
    void theFontSheetFollowsThePhysicalResolution();
    void theLoggedPageAtThePanelLocation();
    void theLoggedPageElsewhere();
    void theLoggedPageLogsOut();
    void theVisitingPage();
    void theVisitingPageLinks();
    void theVaultBoxFollowsAndWritesTheOptions();

  private:
    QSharedPointer<edition::TestEdition> m_edition;
    QScopedPointer<QTemporaryDir> m_install;
};

// "created" is the stored setting before the page is built and "createdAfter" the one after it,
// since building the page can change it.
void OnlinePanelPagesTest::theCreationBoxByEdition_data()
{
    QTest::addColumn<bool>("createOnline");
    QTest::addColumn<bool>("oneAccount");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("createdAfter");
    QTest::newRow("one account, none created") << true << true << false << "shown unticked creation" << false;
    // With a single account allowed and already created there is nothing left to choose: the box
    // goes, and the form stays in login mode.
    QTest::newRow("one account, one created") << true << true << true << "hidden ticked login" << true;
    // The edition allows more accounts, so the choice stays even though one has been created.
    QTest::newRow("several accounts, one created") << true << false << true << "shown unticked creation" << true;
    // The page itself records an account as created here: the setting goes in as false and must
    // come out as true.
    QTest::newRow("no creation, one account") << false << true << false << "hidden ticked login" << true;
    // Without the choice the form can only sign in.
    QTest::newRow("no creation, several accounts") << false << false << false << "hidden ticked login" << true;
}

void OnlinePanelPagesTest::theCreationBoxByEdition()
{
    QFETCH(bool, createOnline);
    QFETCH(bool, oneAccount);
    QFETCH(bool, created);
    QFETCH(QString, shown);
    QFETCH(bool, createdAfter);
    // The edition and the setting are put in place before the page is constructed.
    m_edition->createOnline = createOnline;
    m_edition->oneAccount = oneAccount;
    DesktopSettings::setHasCreatedOnlineAccount(created);
    OnlineCreationWidget page(nullptr);
    page.slot_localize();
    QCOMPARE(boxAndForm(page), shown);
    QCOMPARE(DesktopSettings::hasCreatedOnlineAccount(), createdAfter);
    QCOMPARE(child<QCheckBox>(page, "logginCheckBox")->text(), QString("T(QT_OB_ALREADY_HAVE_ACCOUNT)"));
}

void OnlinePanelPagesTest::aLogOutBringsTheBoxInLineWithTheForm()
{
    // Gives the controller a logged-in profile, so that the log-out below has something to act on.
    onlinetest::openProfile("bob@example.com");
    OnlineCreationWidget page(nullptr);
    page.show();
    QCOMPARE(boxAndForm(page), QString("shown unticked creation"));
    // click() acts as a user would and emits clicked(), which setChecked() never does. That is how
    // the box can later be changed without the form following.
    child<QCheckBox>(page, "logginCheckBox")->click();
    QCOMPARE(boxAndForm(page), QString("shown ticked login"));
    // Unticked behind the form's back: the log-out puts it right.
    child<QCheckBox>(page, "logginCheckBox")->setChecked(false);
    OnlineBackupController::getInstance()->logout();
    // The box is ticked again to match the form; the form is not switched to match the box.
    QCOMPARE(boxAndForm(page), QString("shown ticked login"));
}

void OnlinePanelPagesTest::aOneAccountEditionComesBackInLoginMode()
{
    m_edition->oneAccount = true;
    onlinetest::openProfile("bob@example.com");
    OnlineCreationWidget page(nullptr);
    QCOMPARE(boxAndForm(page), QString("shown unticked creation"));
    // An account is created from this computer, then logged out of.
    DesktopSettings::setHasCreatedOnlineAccount(true);
    // The page was built while the setting was still false, so the hidden box expected next shows
    // that the setting is read again at log-out.
    OnlineBackupController::getInstance()->logout();
    QCOMPARE(boxAndForm(page), QString("hidden ticked login"));
}

// The rows sit on both sides of each limit: 96 still has no sheet, 97 and 120 take the 9pt one,
// 121 and above the 8pt one. The sheet is compared as a whole, so a changed space counts too.
void OnlinePanelPagesTest::theFontSheetFollowsThePhysicalResolution_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QString>("sheet");
    const QString nine = "*{font-size: 9pt;} QLabel#onlineCreateTitle{font-size: 11pt;} "
                         "QLabel#createTitleLabel{font-size: 10pt;}";
    const QString eight = "*{font-size: 8pt;} QLabel#onlineCreateTitle{font-size: 10pt;} "
                          "QLabel#createTitleLabel{font-size: 9pt;}";
    QTest::newRow("72") << 72.0 << QString();
    QTest::newRow("96") << 96.0 << QString();
    QTest::newRow("97") << 97.0 << nine;
    QTest::newRow("120") << 120.0 << nine;
    QTest::newRow("121") << 121.0 << eight;
    QTest::newRow("144") << 144.0 << eight;
}

void OnlinePanelPagesTest::theFontSheetFollowsThePhysicalResolution()
{
    QFETCH(double, dpi);
    QFETCH(QString, sheet);
    qx::test::ScopedScreens screens(qx::test::ScopedScreens::current());
    // Set before the page is built, because the sheet is compared right after construction, with
    // no show or language change in between.
    screens.dpi(dpi);
    OnlineCreationWidget page(nullptr);
    QCOMPARE(page.styleSheet(), sheet);
}

void OnlinePanelPagesTest::theLoggedPageAtThePanelLocation()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    OnlineLoggedWidget page(profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    page.slot_localize();
    // The page has to be shown for the isVisible check on the frame below, which is false for any
    // child of a hidden window.
    page.show();
    QVERIFY(page.progressPanel() != nullptr);
    QVERIFY(page.progressPanel()->spinner() != nullptr);
    QVERIFY(child<QWidget>(page, "onlineRemoteCtrFrame")->isVisible());
    QCOMPARE(page.accountPanel()->widgetLocation(), qx::view::WIDGET_LOCATION_ONLINE_PANEL);
    QPushButton* logOut = child<QPushButton>(page, "logOutButton");
    QCOMPARE(logOut->text(), QString("T(QT_BACKUP_BCKP_ONLINE_LOGOUT)"));
    QCOMPARE(logOut->toolTip(), QString("<html>T(QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_RESET)</html>"));
    // Empty space texts read 0 and 0.
    const QProgressBar* space = child<QProgressBar>(*page.spaceBar(), "spaceProgressBar");
    QCOMPARE(child<QLabel>(*page.spaceBar(), "sizeMessageLabel")->text(),
             QString("used 0 T(QT_BACKUP_BCKP_G_B) of 0 T(QT_BACKUP_BCKP_G_B)"));
    // Both values are divided by 1048576 for the bar: 2097152 gives 2 and 8388608 gives 8. The bar
    // follows the setters, with no refresh called on the page.
    profile->setUsedOnlineSpace("2097152");
    profile->setTotalOnlineSpace("8388608");
    QCOMPARE(space->value(), 2);
    QCOMPARE(space->maximum(), 8);

    // The progress panel is reset: a running backup shown idle again.
    page.progressPanel()->switchBackupStatus();
    // Makes sure the panel really was running; otherwise the idle state checked after the reset
    // would prove nothing.
    QVERIFY(page.progressPanel()->isRunning());
    page.reinitProgressState();
    QVERIFY(!page.progressPanel()->isRunning());

    // The account panel's host signals come out of the page.
    QSignalSpy settings(&page, &OnlineLoggedWidget::signal_openOnlineSetting);
    QSignalSpy disabled(&page, &OnlineLoggedWidget::signal_disableSysTray);
    QSignalSpy enabled(&page, &OnlineLoggedWidget::signal_enableSysTray);
    // At this location the account panel asks its host instead of opening a window, so the click
    // returns at once and the page must pass on each of the three signals once.
    QTest::mouseClick(child<QPushButton>(*page.accountPanel(), "advancedSettingsButton"), Qt::LeftButton);
    QCOMPARE(settings.count(), 1);
    QCOMPARE(disabled.count(), 1);
    QCOMPARE(enabled.count(), 1);
}

void OnlinePanelPagesTest::theLoggedPageElsewhere()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    for (const qx::view::WidgetLocation location : {qx::view::WIDGET_LOCATION_SETUP, qx::view::WIDGET_LOCATION_OTHER}) {
        OnlineLoggedWidget page(profile, location, nullptr);
        // Shown first, so that an invisible frame means the frame itself is hidden and not merely
        // its page.
        page.show();
        QVERIFY(page.progressPanel() == nullptr);
        QVERIFY(!child<QWidget>(page, "onlineRemoteCtrFrame")->isVisible());
        QVERIFY(page.findChildren<qx::view::OnlineRemoteWidget*>().isEmpty());
        // There is no progress panel at these locations, so the reset has to cope with a null one.
        page.reinitProgressState();
        QCOMPARE(page.accountPanel()->widgetLocation(), location);
    }
}

void OnlinePanelPagesTest::theLoggedPageLogsOut()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    // Given a value first, so that the empty password at the end is the work of the log-out.
    profile->setOnlinePwd("secret");
    OnlineLoggedWidget page(profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    // Listens to the controller and not to the page: the button's log-out goes through the shared
    // controller, where other listeners hear of it too.
    QSignalSpy loggedOut(OnlineBackupController::getInstance().data(), &OnlineBackupController::signal_onlineLogout);
    QTest::mouseClick(child<QPushButton>(page, "logOutButton"), Qt::LeftButton);
    QCOMPARE(loggedOut.count(), 1);
    QVERIFY(profile->getOnlinePwd().isEmpty());
}

void OnlinePanelPagesTest::theVisitingPage()
{
    OnlineLoginVisit page(false, nullptr);
    page.slot_localize();
    page.show();
    QPushButton* access = child<QPushButton>(page, "onlineAccessLink");
    QLabel* text = child<QLabel>(page, "onlineMarketingTxt");
    QVERIFY(!access->isVisible());
    QCOMPARE(text->text(), QString("T(QT_OB_VISITINGPC_NOACCOUNT)"));
    QCOMPARE(child<QPushButton>(page, "knowAboutLink")->text(), QString("T(QT_BACKUP_BCKP_ONLINE_LEARN_MORE)"));
    page.setAccountExist(true);
    QVERIFY(access->isVisible());
    QCOMPARE(text->text(), QString("T(QT_OB_VISITINGPC)"));
    QCOMPARE(access->text(), QString("T(QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA)"));
    // Back again as well: the link and the text follow the value given last, not just the first
    // change.
    page.setAccountExist(false);
    QVERIFY(!access->isVisible());
    QCOMPARE(text->text(), QString("T(QT_OB_VISITINGPC_NOACCOUNT)"));
}

void OnlinePanelPagesTest::theVisitingPageLinks()
{
    qx::fake::setAnswer("qxBackup_OnlineGetSearchLink", qx::fake::Answer(L"https://files.example/?uat=1"));
    // Built with an account, the state in which the access link is offered.
    OnlineLoginVisit page(true, nullptr);
    qx::test::clearOpenedUrls();
    // The order of the two clicks is the order of the opened addresses checked below.
    QTest::mouseClick(child<QPushButton>(page, "knowAboutLink"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(page, "onlineAccessLink"), Qt::LeftButton);
    const QList<QUrl> opened = qx::test::openedUrls();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.at(0).scheme(), QString("https"));
    // Only the scheme and this one parameter are checked, so the rest of the address may change
    // without breaking the test.
    QCOMPARE(QUrlQuery(opened.at(0)).queryItemValue("origine"), QString("whatisonline_orbeli"));
    QCOMPARE(opened.at(1), QUrl("https://files.example/?uat=1"));
}

void OnlinePanelPagesTest::theVaultBoxFollowsAndWritesTheOptions()
{
    // Declared before the box, which takes it by reference, so it is destroyed after the box.
    qx::model::BackupProfileModel profile;
    profile.setBackupVaultOnline(true);
    OnlineVaultWidget box(profile, nullptr);
    QCheckBox* check = child<QCheckBox>(box, "onlineVaultCheckBox");
    QCOMPARE(check->text(), QString("T(QT_QJ_SEND_VAULT_ONLINE)"));
    QVERIFY(check->isChecked());
    profile.setBackupVaultOnline(false);
    // Setting the value alone does not move the box; it follows only once the options signal an
    // update or a load.
    QVERIFY(check->isChecked());
    profile.getOptionModel()->updateOptions();
    QVERIFY(!check->isChecked());
    profile.setBackupVaultOnline(true);
    // Emitted by hand to stand for a load of the options, the second event the box follows.
    emit profile.getOptionModel()->signal_optionsLoaded();
    QVERIFY(check->isChecked());
    check->click();
    // The click wrote the new state to the profile at once, with no separate save.
    QVERIFY(!profile.backupVaultOnline());
}

// As the test class is declared in this source file, its generated .moc is included below.
QX_TEST_CLASS(OnlinePanelPagesTest)
#include "OnlinePanelPagesTest.moc"
