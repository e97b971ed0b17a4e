// The online panel over the fake engine: the page switch by visiting
// computer, logged state, vault edition and location (from the logged-in
// page, so that "unchanged" shows), with the title, the advertising text,
// the star note and the next-step strip; the first switch at construction;
// the space refreshed at every switch; the controller's state followed;
// the relayed signals; the texts by edition with the link, and the italic
// star note in Arabic.
#include "online/OnlineTestSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"

#include "core/AppActionController.h"
#include "view/online/OnlineFormWidget.h"
#include "view/online/OnlinePanelPages.h"
#include "view/online/OnlinePanelWidget.h"
#include "view/online/OnlineSpaceWidget.h"

#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using qx::controller::OnlineBackupController;
using qx::test::child;
using qx::view::OnlinePanelWidget;

namespace {

// "page title advert star strip": the page in the frame that shows, and
// which of the others show.
QString shown(const OnlinePanelWidget& panel)
{
    QStringList parts;
    // The page counts only if it is in this frame's layout and visible relative to the panel.
    // isVisibleTo() asks whether a widget would show if the panel did, so the answer does not
    // depend on the panel itself being on screen.
    const QLayout* frame = child<QWidget>(panel, "onlineFormFrame")->layout();
    QString page = "none";
    if (panel.creationPage()->isVisibleTo(&panel) && frame->indexOf(panel.creationPage()) >= 0)
        page = "creation";
    // A second visible page is appended rather than replacing the first, so a switch that forgets
    // to hide the old page gives "creation+logged" and fails the comparison instead of passing by
    // luck.
    if (panel.loggedPage()->isVisibleTo(&panel) && frame->indexOf(panel.loggedPage()) >= 0)
        page = page == "none" ? "logged" : page + "+logged";
    if (panel.visitPage()->isVisibleTo(&panel) && frame->indexOf(panel.visitPage()) >= 0)
        page = page == "none" ? "visit" : page + "+visit";
    parts << page;
    // Each widget is reported by the first five letters of its object name, or "-" when hidden:
    // "onlin" is the title, "adver" the advertising text, "starL" the star note and "widge" the
    // next-step strip. Renaming one of these objects breaks the lookup and may change the expected
    // strings in the data tables.
    for (const char* name : {"onlineCreateTitle", "advertiseLabel", "starLabel", "widgetToHide"})
        parts << (child<QWidget>(panel, name)->isVisibleTo(&panel) ? QString(name).left(5) : QString("-"));
    return parts.join(' ');
}

} // namespace

// Each test builds its own panel on a profile from openProfile(). What differs between cases is
// set through the shared edition, the profile or the controller singletons, so init() and
// cleanup() must put these back around every test and every data row.
class OnlinePanelWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { m_edition = onlinetest::freshStart(); }
    void cleanup()
    {
        // The language lives in a singleton that outlasts the test. Without this line the "AR" set
        // by theStarNoteIsItalicInArabic() could reach a later test, and textsByEdition() expects
        // an upright star note.
        qx::core::AppActionController::getInstance()->setLanguage("EN");
        onlinetest::finish();
    }

    void switches_data();
    void switches();
    void theFirstSwitchAtConstruction_data();
    void theFirstSwitchAtConstruction();
    void everySwitchRefreshesTheSpace();
    void theControllersStateIsFollowed();
    void signalsAreRelayed();
    void textsByEdition_data();
    void textsByEdition();
    void theStarNoteIsItalicInArabic();

  private:
    // The edition that freshStart() hands out. Tests change its fields in place, either before
    // building the panel to steer the first switch, or between two switches as switches() does.
    QSharedPointer<edition::TestEdition> m_edition;
};

void OnlinePanelWidgetTest::switches_data()
{
    // The first four columns are the inputs of one switch. The last is the string shown() must
    // give after it, with the location written as the number that is cast to WidgetLocation.
    QTest::addColumn<bool>("visiting");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("vault");
    QTest::addColumn<int>("location");
    QTest::addColumn<QString>("after");
    // Every row starts on the logged-in page of a backup edition.
    QTest::newRow("visiting, at 3") << true << true << false << 3 << "visit - - starL -";
    QTest::newRow("visiting, not logged, vault, at 3") << true << false << true << 3 << "visit - - starL -";
    // Away from location 3 a visiting computer does not get the visiting page: the logged-in page
    // from the start of the test stays, even though this row switches with logged false. Location
    // 1 also shows the strip, which the row at location 2 lacks.
    QTest::newRow("visiting, at 1") << true << false << false << 1 << "logged - - starL widge";
    QTest::newRow("visiting, at 2") << true << true << true << 2 << "logged - - starL -";
    QTest::newRow("logged, at 1") << false << true << false << 1 << "logged - - starL widge";
    QTest::newRow("logged, at 3") << false << true << false << 3 << "logged - - starL -";
    QTest::newRow("logged, vault, at 1") << false << true << true << 1 << "logged - - starL widge";
    QTest::newRow("logged, vault, at 3") << false << true << true << 3 << "logged - - starL -";
    // Without an account the location makes no difference in these rows: the creation page comes
    // with title, advertising text and star note, and the strip is hidden even at location 1.
    QTest::newRow("not logged, at 1") << false << false << false << 1 << "creation onlin adver starL -";
    QTest::newRow("not logged, at 3") << false << false << false << 3 << "creation onlin adver starL -";
    // A vault edition without an account keeps the creation page but hides all the texts around
    // it, at location 1 as well as at 4.
    QTest::newRow("not logged, vault, at 1") << false << false << true << 1 << "creation - - - -";
    QTest::newRow("not logged, vault, at 4") << false << false << true << 4 << "creation - - - -";
}

void OnlinePanelWidgetTest::switches()
{
    QFETCH(bool, visiting);
    QFETCH(bool, logged);
    QFETCH(bool, vault);
    QFETCH(int, location);
    QFETCH(QString, after);
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    OnlinePanelWidget panel(profile, qx::view::WidgetLocation(location), nullptr);
    panel.slot_localize();
    panel.show();
    // Brings the panel to the logged-in page while the edition is still a backup one and the
    // computer is not yet a visiting one. The check stops before the strip, since that part can
    // differ with the location.
    panel.slot_switchState(true, qx::online::ONLINE_ERROR_NONE);
    QVERIFY2(shown(panel).startsWith("logged - - starL"), qPrintable(shown(panel)));

    // Vault and host id change only now, after the first switch, so the second switch alone has to
    // react to them. Set earlier, they could keep the panel from reaching the common starting
    // page.
    m_edition->vault = vault;
    if (visiting)
        profile->setHostId("another computer");
    panel.slot_switchState(logged, qx::online::ONLINE_ERROR_NONE);
    QCOMPARE(shown(panel), after);
}

void OnlinePanelWidgetTest::theFirstSwitchAtConstruction_data()
{
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("vault");
    QTest::addColumn<bool>("advertising");
    QTest::addColumn<QString>("after");
    QTest::newRow("no account") << false << false << true << "creation onlin adver starL -";
    // Turning advertising off removes only the star note; the title and the advertising text stay.
    QTest::newRow("no account, no star") << false << false << false << "creation onlin adver - -";
    // The creation page is in the frame whatever the switch did.
    QTest::newRow("logged") << true << false << true << "logged - - starL -";
    QTest::newRow("no account, vault") << false << true << true << "creation - - - -";
    // In a vault edition with an account the page is left as it stood. At construction that is the
    // creation page with its texts, while the "logged, vault" rows of switches_data() start from
    // the logged-in page and stay there.
    QTest::newRow("logged, vault") << true << true << true << "creation onlin adver starL -";
}

void OnlinePanelWidgetTest::theFirstSwitchAtConstruction()
{
    QFETCH(bool, logged);
    QFETCH(bool, vault);
    QFETCH(bool, advertising);
    QFETCH(QString, after);
    // Edition and password must be set before the panel is built, because the constructor makes
    // the first switch and this test never calls slot_switchState() itself.
    m_edition->vault = vault;
    m_edition->advertising = advertising;
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    // The stored online password decides whether the constructor takes the account as existing:
    // "secret" leads to the logged-in page in a backup edition, an empty one to the creation page.
    profile->setOnlinePwd(logged ? "secret" : "");
    OnlinePanelWidget panel(profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    panel.show();
    QCOMPARE(shown(panel), after);
    const QLayout* frame = child<QWidget>(panel, "onlineFormFrame")->layout();
    // Being in the layout is not the same as being visible. In the "logged" row the creation page
    // is still in the frame but hidden, which is why shown() tests both conditions.
    QVERIFY(frame->indexOf(panel.creationPage()) >= 0);
    // The visiting page knows about the account from the start.
    QCOMPARE(panel.visitPage()->accountExist(), logged);
}

void OnlinePanelWidgetTest::everySwitchRefreshesTheSpace()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    OnlinePanelWidget panel(profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    // The label is looked up once and read after both switches, so the test relies on the space
    // bar being updated in place and not rebuilt.
    const QLabel* sentence = child<QLabel>(*panel.loggedPage()->spaceBar(), "sizeMessageLabel");
    for (const bool logged : {false, true}) {
        const QString used = logged ? "2048" : "1024";
        // With the profile's signals blocked, the setters cannot bring the new figures to the bar
        // by themselves. Only the switch that follows can, and that is what the test is about.
        profile->blockSignals(true);
        profile->setUsedOnlineSpace(used);
        profile->setTotalOnlineSpace("4096");
        profile->blockSignals(false);
        panel.slot_switchState(logged, qx::online::ONLINE_ERROR_NONE);
        // The profile's figures are bytes: 1024 of 4096 reads as 1.0 of 4.0 KB in the logged-out
        // pass, and 2048 as 2.0 in the logged-in one. Different values show that the second switch
        // refreshed too.
        QCOMPARE(sentence->text(), QString("used %1.0 T(QT_BACKUP_BCKP_G_KB) of 4.0 T(QT_BACKUP_BCKP_G_KB)")
                                       .arg(logged ? 2 : 1));
    }
}

void OnlinePanelWidgetTest::theControllersStateIsFollowed()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    OnlinePanelWidget panel(profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    panel.slot_localize();
    panel.show();
    const QSharedPointer<OnlineBackupController> online = OnlineBackupController::getInstance();
    // The state is changed on the controller singleton and no slot of the panel is called, so the
    // page can only follow through the panel's own connection to the controller.
    online->changeOnlineState(true, qx::online::ONLINE_ERROR_NONE);
    QVERIFY(shown(panel).startsWith("logged"));
    online->logout();
    QVERIFY(shown(panel).startsWith("creation"));
}

void OnlinePanelWidgetTest::signalsAreRelayed()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile = onlinetest::openProfile("bob@example.com");
    OnlinePanelWidget panel(profile, qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    QSignalSpy close(&panel, &OnlinePanelWidget::signal_closeOnlineDialog);
    QSignalSpy success(&panel, &OnlinePanelWidget::signal_creationSuccessfulDialogClosed);
    QSignalSpy restore(&panel, &OnlinePanelWidget::signal_openRestore);
    // The signals are emitted directly on the child widgets and the controller, so no account is
    // created and no dialog opens; only the forwarding is tested.
    emit panel.creationPage()->form()->signal_closeOnlineDialog();
    emit panel.creationPage()->form()->signal_onlineAccountCreationSucceed();
    emit OnlineBackupController::getInstance()->signal_onlineLoginSuccess();
    emit panel.loggedPage()->signal_openRestore();
    QCOMPARE(close.count(), 1);
    // Two sources feed this signal, the form's successful creation and the controller's successful
    // login, and each is emitted once. The other two spies stay at 1, so neither source leaks into
    // them.
    QCOMPARE(success.count(), 2);
    QCOMPARE(restore.count(), 1);

    qx::test::clearOpenedUrls();
    // The href of the link is a plain name, not an address. The panel has to turn it into a URL
    // carrying that name in the "origine" query item.
    emit child<QLabel>(panel, "advertiseLabel")->linkActivated("whatisonline_orbeli");
    QCOMPARE(qx::test::openedUrls().size(), 1);
    QCOMPARE(QUrlQuery(qx::test::openedUrls().first()).queryItemValue("origine"), QString("whatisonline_orbeli"));
}

void OnlinePanelWidgetTest::textsByEdition_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Both editions end their text with this same link, its leading space included. The href must
    // stay the name that signalsAreRelayed() activates.
    const QString link = " <a id='linkMorvane' href='whatisonline_orbeli' style='color: rgb(42, 115, 175);'>"
                         "T(QT_BACKUP_BCKP_SETTINGS_PANEL_LEARN_MORE)</a>";
    QTest::newRow("online edition") << true << "T(QT_OB_MKT_TITLE)" << "T(QT_OB_MKT_TXT)" + link;
    QTest::newRow("other edition") << false << "T(QT_BCKP_ONLINE_CREATE_WIDGET_TITILE)"
                                   << "T(QT_BCKP_ONLINE_CREATE_ADVERTISE)" + link;
}

void OnlinePanelWidgetTest::textsByEdition()
{
    QFETCH(bool, online);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // Set before construction and before slot_localize(), so title and advertising text are both
    // taken from this edition.
    m_edition->online = online;
    OnlinePanelWidget panel(onlinetest::openProfile(QString()), qx::view::WIDGET_LOCATION_SETUP, nullptr);
    panel.slot_localize();
    QCOMPARE(child<QLabel>(panel, "onlineCreateTitle")->text(), title);
    QCOMPARE(child<QLabel>(panel, "advertiseLabel")->text(), text);
    QCOMPARE(child<QLabel>(panel, "starLabel")->text(), QString("T(QT_ONLINE_STAR_TREVANT)"));
    QCOMPARE(child<QLabel>(panel, "clickNextLabel")->text(), QString("T(QT_ONLINE_CLICK_NEXT)"));
    QVERIFY(!child<QLabel>(panel, "starLabel")->font().italic());
}

void OnlinePanelWidgetTest::theStarNoteIsItalicInArabic()
{
    OnlinePanelWidget panel(onlinetest::openProfile(QString()), qx::view::WIDGET_LOCATION_ONLINE_PANEL, nullptr);
    // The language changes after the panel is built, so the italic font has to come from
    // slot_localize() and not from the constructor.
    qx::core::AppActionController::getInstance()->setLanguage("AR");
    panel.slot_localize();
    QVERIFY(child<QLabel>(panel, "starLabel")->font().italic());
}

// The test class has Q_OBJECT inside a source file, so the generated .moc must be included after
// the class definition for its slots to be known.
QX_TEST_CLASS(OnlinePanelWidgetTest)
#include "OnlinePanelWidgetTest.moc"
