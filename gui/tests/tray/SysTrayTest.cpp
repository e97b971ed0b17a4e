// The tray icon: its tables, menus, relabels, notifications switch, counted
// animation, clicks and the routing of notifications to pop-ups.
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "core/DesktopSettings.h"
#include "settings/SettingsSupport.h"
#include "view/tray/CustomSystray.h"
#include "view/tray/NotificationPoolManager.h"
#include "view/tray/SysTray.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using qx::view::action_t;
using qx::view::NotificationPoolManager;
using qx::view::SysTray;
using qx::view::SysTrayType;

namespace {

// Values are cast without a range check, so a test can also ask for numbers outside the table,
// such as the 25 and -1 used by tables().
QList<action_t> list(std::initializer_list<int> values)
{
    QList<action_t> result;
    for (int v : values)
        result << action_t(v);
    return result;
}

// The menu's lines as "text" or "-", in order.
QStringList lines(const QMenu* menu)
{
    QStringList result;
    // A separator is flattened to "-", so one list comparison checks the order, the texts and the
    // places of the separators together.
    for (const QAction* entry : menu->actions())
        result << (entry->isSeparator() ? QString("-") : entry->text());
    return result;
}

// findChildren() searches the whole tree below the parent, so objects nested deeper count too. An
// object waiting for deleteLater() is still a child and is counted, which is why callers run
// flushDeletes() first.
int liveObjects(const QObject* parent)
{
    return parent->findChildren<QObject*>().size();
}

void flushDeletes()
{
    // With no receiver named, this delivers the pending deferred deletes of the thread's objects
    // at once. The tests do not return to an event loop between steps, so without it objects
    // released by deleteLater() would still be there when they are counted or checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// How many pop-ups the pool holds open.
int openPopups(const NotificationPoolManager* pool)
{
    int count = 0;
    // The matrix has one element for a place on the screen, and the place's index is the id
    // popup() takes. A place may have no pop-up, or keep a hidden one, and neither counts as open.
    for (int id = 0; id < pool->matrix().size(); ++id)
        if (pool->popup(id) && pool->popup(id)->isVisible())
            ++count;
    return count;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function and each data row, so the rows
// of tables() and routing() do not share a settings folder. Q_OBJECT stands in a source file here,
// so the .moc file has to be included at the end.
class SysTrayTest : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        // The new folder is created before the old one is destroyed, and the old one takes its
        // files along. A switch stored as off by one test therefore does not reach the next
        // through the file.
        install.reset(new QTemporaryDir);
        // The shipped vault edition: notifications supported, its settings
        // in vaultConfig.ini under the install folder's data folder.
        settings::useEdition("LOCKVANEBRELLON", "BACKUP", install->path());
        // 0 makes the tray take clicks as under XEmbed, whatever desktop the tests run on.
        // clicks() changes it to 1 halfway through.
        SysTray::setStatusNotifierItemForTesting(0);
    }

    void cleanup()
    {
        // The setting is static and outlives the tray of the test, so the 1 that clicks() leaves
        // behind has to be replaced here.
        SysTray::setStatusNotifierItemForTesting(-1);
        flushDeletes();
    }

    void tables_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("icon");
        // The row is named after the number, so a failure report tells which action value broke.
        // The values must be streamed in the order of the columns above.
        const auto row = [](int v, const char* tag, const char* signal, const char* icon) {
            QTest::newRow(QByteArray::number(v).constData()) << v << QString(tag) << QString(signal) << QString(icon);
        };
        row(1, "QT_OB_SHOW_DROP_WIDGET", "signal_actionHideBox()", "");
        row(2, "QT_OB_SHOW_DROP_WIDGET", "signal_actionHideBox()", "");
        row(3, "QT_OB_SHOW_DROP_WIDGET", "signal_actionHideBox()", "");
        // 4, 5 and 13 name a slot instead of a signal. tables() tells the two kinds apart by the
        // "signal_" prefix.
        row(4, "QT_QJ_DISPLAY_TOP", "slot_toggledDisplayTop()", "");
        row(5, "QT_QJ_DISPLAY_TOP", "slot_toggledDisplayTop()", "");
        row(6, "QT_BACKUP_BCKP_MAIN_INTERFACE_UPDATE_BTN", "signal_update()", "");
        row(7, "QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN", "signal_openAbout()", ":/res/images/Backup/combo-box-about.png");
        row(8, "QT_BACKUP_BCKP_MAIN_INTERFACE_UPDATE_BTN", "signal_update()", ":/res/images/Backup/combo-box-upload.png");
        row(9, "QT_SYNC_MENU_TUTORIAL", "signal_openTutorial()", ":/res/images/Backup/combo-box-faq.png");
        row(10, "QT_SYNC_MENU_TUTORIAL", "signal_openTutorial()", "");
        row(11, "QT_BACKUP_BCKP_G_EXIT", "signal_quitApplication()", ":/res/images/Backup/combo-box-exit.png");
        row(12, "MENU_EDIT_IMPORT", "signal_importProfile()", "");
        row(13, "QT_BACKUP_BCKP_DISABLE_NOTIFICATION", "slot_showBalloon()", "");
        row(14, "QT_BACKUP_BCKP_LOGO_CHANGE_PROFILE_TOOLTIP", "signal_changeProfile()",
            ":/res/images/Backup/combo-box-profile.png");
        row(15, "QT_BACKUP_BCKP_PROFILE_CREATE_PROFILE", "signal_newProfile()", "");
        row(16, "QT_SYNC_IHM_DIALOG_HIDE", "signal_showHide()", "");
        row(17, "QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA", "signal_goOnline()", "");
        row(18, "QT_BACKUP_BCKP_ONLINE_ONLINE_SETTINGS_BUTTON", "signal_openSettings()", "");
        row(19, "QT_BCKP_MENU_SUPPORT", "signal_openSupport()", "");
        row(20, "QT_PROXY_SETTINGS", "signal_openProxySettings()", "");
        // 21 has a text but triggers nothing: it is the title of the uploader sub-menu.
        row(21, "UPLOADERNAME", "", "");
        row(22, "QT_OB_CANCEL_DROP", "signal_cancelDroppedFilesUpload()", "");
        row(23, "QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE", "signal_openRestore()", "");
        row(24, "QT_SCHEDULER", "signal_openScheduler()", "");
        // 0 stands for a separator, while 25 and -1 lie just outside the range 1 to 24. The three
        // lookups must answer them with empty strings.
        row(0, "", "", "");
        row(25, "", "", "");
        row(-1, "", "", "");
    }

    // Each value's key, what it triggers and its picture; a menu entry of it
    // triggers exactly that (every signal of the tray spied on).
    void tables()
    {
        QFETCH(int, action);
        QFETCH(QString, tag);
        QFETCH(QString, signal);
        QFETCH(QString, icon);
        SysTray tray(":/res/images/Green_64x64.png");
        QCOMPARE(tray.getActionTag(action_t(action)), tag);
        QCOMPARE(tray.getActionSignal(action_t(action)), signal);
        QCOMPARE(tray.getIconByTag(action_t(action)), icon);
        // A path alone proves little: the picture must also load from the resources built into the
        // test.
        if (!icon.isEmpty())
            QVERIFY(!QPixmap(icon).isNull());
        // 21 opens a sub-menu and 0 is a separator, so neither gives a single entry that could be
        // triggered below.
        if (action == 21 || action == 0)
            return;
        tray.setMenu(list({action}), false);
        QCOMPARE(tray.menu()->actions().size(), 1);
        QAction* entry = tray.menu()->actions().at(0);
        QCOMPARE(entry->property("texttag").toString(), tag);
        QCOMPARE(entry->icon().isNull(), icon.isEmpty());
        QStringList emitted;
        // A QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers to
        // the spies.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        const QMetaObject* meta = tray.metaObject();
        // Starting at methodOffset() leaves out the methods inherited from the base classes, so
        // signals such as activated() are not spied on.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            // The "2" put before the signature is the code that the SIGNAL() macro adds and that
            // QSignalSpy expects. The spy's signal() gives the signature back without it, so it
            // can be compared with the table's text directly.
            if (method.methodType() == QMetaMethod::Signal)
                spies.emplace_back(new QSignalSpy(&tray, (QByteArray("2") + method.methodSignature()).constData()));
        }
        entry->trigger();
        for (const auto& spy : spies)
            if (!spy->isEmpty())
                emitted << QString::fromLatin1(spy->signal());
        // The whole list is compared, so a second signal fails the test as much as a missing one:
        // 7 must give "signal_openAbout()" and nothing else. 13 runs a slot of the tray and must
        // emit nothing. For 4 and 5 the emission is not compared here; uploaderSubMenu() looks at
        // what 5 sends.
        if (signal.startsWith("signal_"))
            QCOMPARE(emitted, QStringList{signal});
        else if (action == 13)
            QCOMPARE(emitted, QStringList());
    }

    // The vault's main screen: six lines, two separators, 16 labelled
    // "hide" while the window counts as visible.
    void vaultMenu()
    {
        SysTray tray(":/res/images/Green_64x64.png");
        // The two zeros in the list become the two "-" lines expected below.
        tray.setMenu(list({16, 13, 0, 20, 0, 11}), false);
        QCOMPARE(lines(tray.menu()),
                 (QStringList{"T(QT_SYNC_IHM_DIALOG_HIDE)", "T(QT_BACKUP_BCKP_DISABLE_NOTIFICATION)", "-",
                              "T(QT_PROXY_SETTINGS)", "-", "T(QT_BACKUP_BCKP_G_EXIT)"}));
        tray.setActiveWinwdowVisible(false);
        QCOMPARE(lines(tray.menu()).at(0), QString("T(QT_SYNC_IHM_DIALOG_SHOW)"));
        // The same state given a second time must leave the label alone. A relabel that merely
        // swapped the two texts would be back at "hide" here.
        tray.setActiveWinwdowVisible(false);
        QCOMPARE(lines(tray.menu()).at(0), QString("T(QT_SYNC_IHM_DIALOG_SHOW)"));
        tray.setActiveWinwdowVisible(true);
        QCOMPARE(lines(tray.menu()).at(0), QString("T(QT_SYNC_IHM_DIALOG_HIDE)"));
    }

    // Entry 13 twice: "off" then "on" in the settings file, and no pop-up of
    // any kind while off.
    void notificationsSwitch()
    {
        SysTray tray(":/res/images/Green_64x64.png");
        // With a settings folder that is still empty, notifications count as on.
        QVERIFY(tray.isNotifierActivated());
        tray.setMenu(list({16, 13, 0, 20, 0, 11}), false);
        const QString file = qx::core::DesktopSettings::fileName();
        QVERIFY(file.endsWith("/vaultConfig.ini"));
        // Index 1 is the entry for 13. The pointer is used again after both triggers, so the
        // switch has to relabel the existing entry and not rebuild the menu.
        QAction* entry = tray.menu()->actions().at(1);
        entry->trigger();
        QVERIFY(!tray.isNotifierActivated());
        QCOMPARE(entry->text(), QString("T(QT_BACKUP_BCKP_ENABLE_NOTIFICATION)"));
        qx::core::DesktopSettings::resetForTesting();
        // The file itself is read, as isNotifierActivated() alone would not show that the choice
        // was written out.
        QVERIFY(settings::readAll(file).contains("notification=off"));
        // The window must count as hidden here. While it is shown, kinds 1 and 2 give no pop-up
        // even with notifications on, and a count of 0 would say nothing about the switch.
        tray.setActiveWinwdowVisible(false);
        for (int kind = 0; kind < 4; ++kind)
            tray.showBalloonMessage("text", SysTrayType(kind), 5000);
        QCOMPARE(openPopups(tray.poolManager()), 0);
        entry->trigger();
        QVERIFY(tray.isNotifierActivated());
        QCOMPARE(entry->text(), QString("T(QT_BACKUP_BCKP_DISABLE_NOTIFICATION)"));
        qx::core::DesktopSettings::resetForTesting();
        QVERIFY(settings::readAll(file).contains("notification=on"));
    }

    // A rebuild leaves one activation connection; under XEmbed a double
    // click asks to show or hide, a StatusNotifierItem's Trigger does there.
    void clicks()
    {
        SysTray tray(":/res/images/Green_64x64.png");
        QSignalSpy showHide(&tray, &SysTray::signal_showHide);
        emit tray.activated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(showHide.count(), 0); // no menu yet
        tray.setMenu(list({16, 11}), false);
        // The second build is the point of the test: if the connection of the first one were still
        // there, the next double click would be counted twice.
        tray.setMenu(list({16, 13, 11}), false);
        emit tray.activated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(showHide.count(), 1);
        emit tray.activated(QSystemTrayIcon::Trigger);
        emit tray.activated(QSystemTrayIcon::Context);
        QCOMPARE(showHide.count(), 1);
        // The kind of tray is changed under a living SysTray, so it has to be looked up at the
        // click and not remembered from the constructor. From here on the roles are swapped:
        // Trigger counts and DoubleClick does not.
        SysTray::setStatusNotifierItemForTesting(1);
        emit tray.activated(QSystemTrayIcon::Trigger);
        QCOMPARE(showHide.count(), 2);
        emit tray.activated(QSystemTrayIcon::DoubleClick);
        QCOMPARE(showHide.count(), 2);
        // Disabled: the menu and every signal.
        tray.setEnable(false);
        QVERIFY(!tray.menu()->isEnabled());
        emit tray.activated(QSystemTrayIcon::Trigger);
        QCOMPARE(showHide.count(), 2);
        // One more click after enabling gives 3 and not 4, so the click made while disabled was
        // dropped and not kept for later.
        tray.setEnable(true);
        emit tray.activated(QSystemTrayIcon::Trigger);
        QCOMPARE(showHide.count(), 3);
    }

    void animationIsCounted()
    {
        SysTray tray(":/res/images/Green_64x64.png");
        // The cache key stands for the icon's content, so it tells whether another picture was set
        // without comparing pixels.
        const qint64 before = tray.icon().cacheKey();
        // Three starts need three stops: after two of them the count is 1 and the animation still
        // runs.
        for (int i = 0; i < 3; ++i)
            tray.slot_startAnimation();
        QVERIFY(tray.isAnimationRunning());
        // The macro keeps the event loop turning while it waits, which the animation's timer needs
        // in order to fire.
        QTRY_VERIFY(tray.icon().cacheKey() != before); // a frame, one second later
        tray.slot_stopAnimation();
        tray.slot_stopAnimation();
        QVERIFY(tray.isAnimationRunning());
        tray.slot_stopAnimation();
        QVERIFY(!tray.isAnimationRunning());
        // The same key shows that the icon from before the animation is put back, not the last
        // frame or a newly loaded copy.
        QCOMPARE(tray.icon().cacheKey(), before);
        // One stop too many must leave the count at 0. If it fell to -1, the next start would just
        // bring it back to 0 and the animation would not run.
        tray.slot_stopAnimation();
        QCOMPARE(tray.animationCount(), 0);
        tray.slot_startAnimation();
        QVERIFY(tray.isAnimationRunning());
    }

    // The uploader sub-menu: 3, 5 (checkable, checked by the flag) and 22;
    // its title comes back when the menu is about to show.
    void uploaderSubMenu()
    {
        SysTray tray(":/res/images/Green_64x64.png");
        // The second argument is the flag behind the check mark of entry 5. The other tests mostly
        // pass false.
        tray.setMenu(list({21, 0, 11}), true);
        QVERIFY(tray.subMenu());
        QCOMPARE(lines(tray.subMenu()),
                 (QStringList{"T(QT_OB_HIDE_DROP_WIDGET)", "T(QT_QJ_DISPLAY_TOP)", "T(QT_OB_CANCEL_DROP)"}));
        QAction* top = tray.subMenu()->actions().at(1);
        QVERIFY(top->isCheckable() && top->isChecked());
        QSignalSpy displayTop(&tray, &SysTray::signal_actionDisplayTop);
        // trigger() flips a checkable action before its signals go out, so the value sent on is
        // the new state, false.
        top->trigger(); // unchecks
        QCOMPARE(displayTop.count(), 1);
        QCOMPARE(displayTop.at(0).at(0).toBool(), false);
        tray.slot_localize();
        QCOMPARE(tray.subMenu()->title(), QString());
        // The signal is emitted by hand in place of opening the menu. Until it comes, the title
        // stays empty after slot_localize().
        emit tray.menu()->aboutToShow();
        QCOMPARE(tray.subMenu()->title(), QString("T(UPLOADERNAME)"));
        tray.setVaultBoxVisible(false);
        QCOMPARE(tray.subMenu()->actions().at(0)->text(), QString("T(QT_OB_SHOW_DROP_WIDGET)"));
    }

    // A rebuild from inside the chosen entry's triggered(), through the
    // menu's own activation, returns safely; the old entries go later.
    void rebuildFromInsideAnEntry()
    {
        SysTray tray(":/res/images/Green_64x64.png");
        tray.setMenu(list({16, 13, 0, 20, 0, 21, 11}), false);
        int rebuilt = 0;
        QObject context;
        // The context object is declared after the counter and so is destroyed before it. That
        // cuts the connection while what the lambda captured still exists.
        connect(&tray, &SysTray::signal_quitApplication, &context, [&] {
            ++rebuilt;
            // This runs while the "quit" entry is still inside its own triggered(). If setMenu()
            // deleted the old entries at once, the menu and the action would go on working with
            // freed memory when the lambda returns.
            tray.setMenu(list({7, 0, 11, 0, 13}), false);
        });
        // A QPointer becomes null when its object is deleted, so the test can ask later whether
        // the old entry is gone without touching it.
        QPointer<QAction> quit = tray.menu()->actions().last();
        // popup() returns at once, where exec() would block the test until the menu closes.
        tray.menu()->popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(tray.menu()));
        // Choosing the entry and pressing Return goes through the menu's own key handling, so
        // QMenu's code is on the call stack during the rebuild. A plain quit->trigger() would
        // leave that path out.
        tray.menu()->setActiveAction(quit);
        QTest::keyClick(tray.menu(), Qt::Key_Return);
        QTRY_COMPARE(rebuilt, 1);
        // The five lines are 7, a separator, 11, a separator and 13.
        QCOMPARE(lines(tray.menu()).size(), 5);
        flushDeletes();
        QVERIFY(quit.isNull());
        tray.menu()->hide();
    }

    // Many rebuilds and many notifications leave nothing behind.
    void rebuildsAndPopupsStayFlat()
    {
        SysTray tray(":/res/images/Green_64x64.png");
        tray.setMenu(list({16, 13, 0, 20, 0, 21, 11}), false);
        // What the first build left for deferred deletion must be gone before the counting, or the
        // baseline would be too high and could hide a leak.
        flushDeletes();
        const int children = liveObjects(&tray);
        const int menuChildren = liveObjects(tray.menu());
        // The check flag alternates, so both forms of the sub-menu are built. One object left
        // behind by each rebuild would raise the count by 1000.
        for (int i = 0; i < 1000; ++i)
            tray.setMenu(list({16, 13, 0, 20, 0, 21, 11}), i % 2 == 0);
        flushDeletes();
        QCOMPARE(liveObjects(&tray), children);
        QCOMPARE(liveObjects(tray.menu()), menuChildren);

        // With the window hidden the four kinds all lead to a pop-up, so none of the 1000 calls
        // below is dropped by the routing rule.
        tray.setActiveWinwdowVisible(false);
        // One notification goes first, so that whatever is created at the first use is already in
        // the baseline.
        tray.showBalloonMessage("first", qx::view::SYSTRAY_INFORMATION, 5000);
        flushDeletes();
        const int windows = QApplication::topLevelWidgets().size();
        const int poolChildren = liveObjects(&tray);
        for (int i = 0; i < 1000; ++i)
            tray.showBalloonMessage(QString("number %1").arg(i), SysTrayType(i % 4), 5000);
        flushDeletes();
        // topLevelWidgets() lists hidden windows too, so a pop-up that was merely hidden still
        // counts. At most one window for each place may be added, however many messages came.
        const int places = tray.poolManager()->matrix().size();
        QVERIFY(QApplication::topLevelWidgets().size() <= windows + places);
        QCOMPARE(liveObjects(&tray), poolChildren);
    }

    void routing_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("windowShown");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("onClick"); // the tray's signals a click on it gives
        for (bool on : {true, false}) {
            for (int kind = 0; kind < 4; ++kind) {
                for (bool windowShown : {true, false}) {
                    // Kinds 0 and 3 are shown whenever notifications are on; kinds 1 and 2 need
                    // the window hidden as well. So "on, kind 1, window shown" gives no pop-up,
                    // and "on, kind 1, window hidden" gives one.
                    const bool shown = on && (kind == 0 || kind == 3 || !windowShown);
                    QString click;
                    // A click brings the window back if it is hidden, and kind 3 also asks for the
                    // online tab. Kind 3 gives "showHide,onlineTab" with the window hidden and
                    // "onlineTab" with it shown; kind 0 with the window shown gives no signal.
                    if (shown && (kind == 3 || !windowShown)) {
                        click = windowShown ? "" : "showHide";
                        if (kind == 3)
                            click += click.isEmpty() ? "onlineTab" : ",onlineTab";
                    }
                    QTest::newRow(QString("%1 kind %2 window %3")
                                      .arg(on ? "on" : "off")
                                      .arg(kind)
                                      .arg(windowShown ? "shown" : "hidden")
                                      .toLatin1()
                                      .constData())
                        << on << kind << windowShown << shown << click;
                }
            }
        }
    }

    void routing()
    {
        QFETCH(bool, on);
        QFETCH(int, kind);
        QFETCH(bool, windowShown);
        QFETCH(bool, shown);
        QFETCH(QString, onClick);
        // The status is stored before the tray is built, so the test also shows that a new tray
        // starts from the saved value.
        qx::core::DesktopSettings::setNotifierStatus(on);
        SysTray tray(":/res/images/Green_64x64.png");
        QCOMPARE(tray.isNotifierActivated(), on);
        tray.setMenu(list({16, 13, 11}), false);
        tray.setActiveWinwdowVisible(windowShown);
        // Both lambdas write to one list, so the comparison covers the order of the two signals:
        // the window first, then the tab.
        QStringList heard;
        QObject context;
        connect(&tray, &SysTray::signal_showHide, &context, [&] { heard << "showHide"; });
        connect(&tray, &SysTray::signal_showOnlineTab, &context, [&] { heard << "onlineTab"; });
        tray.showBalloonMessage("message", SysTrayType(kind), 5000);
        QCOMPARE(openPopups(tray.poolManager()), shown ? 1 : 0);
        if (!shown)
            return;
        // The pool was empty, so the first message takes place 0.
        qx::view::CustomSystray* popup = tray.poolManager()->popup(0);
        QVERIFY(popup);
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, QPoint(100, 60));
        QCOMPARE(heard.join(","), onClick);
        // The pop-up closes on the click even in the rows where the click gives no signal.
        QVERIFY(!popup->isVisible());
    }

  private:
    // Holds the folder for the length of a test. It must live as long as the settings are in use,
    // since destroying it removes the directory.
    QScopedPointer<QTemporaryDir> install;
};

QX_TEST_CLASS(SysTrayTest)
#include "SysTrayTest.moc"
