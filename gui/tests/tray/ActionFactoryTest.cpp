// The menu action factory: the general builder and the 28 command builders.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "fakeengine/FakeEngine.h"
#include "view/tray/ActionFactory.h"

#include <QAction>
#include <QIcon>
#include <QTest>
#include <QWidget>

using qx::view::ActionFactory;

namespace {

// Has every slot a builder names, and records which one ran.
class Receiver : public QObject {
    Q_OBJECT

  public:
    // Names in the order the slots ran. Tests compare the whole list, so a slot that runs twice
    // fails as well as a wrong one.
    QStringList ran;

  public slots:
    // The slots are connected by name at run time, so a misspelt name here would still compile and
    // only show as an entry that does nothing.
    void slot_actionShare() { ran << "slot_actionShare"; }
    void slot_actionRename() { ran << "slot_actionRename"; }
    void slot_actionCut() { ran << "slot_actionCut"; }
    void slot_actionDelete() { ran << "slot_actionDelete"; }
    void slot_actionPaste() { ran << "slot_actionPaste"; }
    void slot_showBalloon() { ran << "slot_showBalloon"; }
    void slot_newProfile() { ran << "slot_newProfile"; }
    void slot_startScanDevices() { ran << "slot_startScanDevices"; }
    void slot_showHide() { ran << "slot_showHide"; }
    void slot_actionOptionsOnline() { ran << "slot_actionOptionsOnline"; }
    void slot_actionChangeProfile() { ran << "slot_actionChangeProfile"; }
    void slot_actionOptionsLocal() { ran << "slot_actionOptionsLocal"; }
    void slot_actionQuit() { ran << "slot_actionQuit"; }
    // This is the slot behind actionBackup(); there is no slot named after the backup command.
    void slot_actionSync() { ran << "slot_actionSync"; }
    void slot_actionCopy() { ran << "slot_actionCopy"; }
    void slot_actionAbout() { ran << "slot_actionAbout"; }
    // Shared by two builders, actionOpenFile() and actionOpenFileOnDevice(), which is why 28
    // builders need only 27 slots.
    void slot_actionOpenFileOnDevice() { ran << "slot_actionOpenFileOnDevice"; }
    void slot_actionRightClickRestore() { ran << "slot_actionRightClickRestore"; }
    void slot_actionOpenCurrentFolderOnPC() { ran << "slot_actionOpenCurrentFolderOnPC"; }
    void slot_actionOpenCurrentFolderOnDevice() { ran << "slot_actionOpenCurrentFolderOnDevice"; }
    void slot_actionUpdate() { ran << "slot_actionUpdate"; }
    void slot_actionOpenFolderOnDevice() { ran << "slot_actionOpenFolderOnDevice"; }
    void slot_actionFAQ() { ran << "slot_actionFAQ"; }
    void slot_actionOpenFolderOnPC() { ran << "slot_actionOpenFolderOnPC"; }
    void slot_actionOpenFileOnPC() { ran << "slot_actionOpenFileOnPC"; }
    void slot_actionWatchVideo() { ran << "slot_actionWatchVideo"; }
    void slot_actionRestoreFile() { ran << "slot_actionRestoreFile"; }
};

// The signature common to the builders. Those that take a further flag are wrapped in lambdas
// without captures, which convert to this pointer type.
typedef QAction* (*Builder)(QWidget*, QObject*);

} // namespace

// Lets a Builder travel through a test data column. It specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Builder)

class ActionFactoryTest : public QObject {
    Q_OBJECT

  private slots:
    void init()
    {
        // unknownTooltipLeftUnset() replaces the translation answer, and the tests after it expect
        // the plain T(...) form again.
        qx::fake::reset();
        // The member has the same name as the namespace. In front of :: only namespaces and types
        // are looked up, so the call still finds the namespace. A new edition each time keeps the
        // name set by quomGlow() out of other tests.
        edition = edition::makeTest();
    }

    void newActionKeepsKeysAndConnects()
    {
        // The action becomes a child of this widget and is deleted with it at the end of the test,
        // so nothing deletes it by hand.
        QWidget parent;
        Receiver receiver;
        QAction* action = ActionFactory::newAction(&parent, "QT_SYNC_MENU_CUT", "QT_SYNC_MENU_PASTE",
                                                   ":/res/images/Backup/combo-box-exit.png", &receiver,
                                                   SLOT(slot_actionCut()), ":/res/images/Backup/combo-box-faq.png");
        QCOMPARE(action->parent(), &parent);
        // The fake engine translates a key to T(key), which tells a translated text from a raw
        // key.
        QCOMPARE(action->text(), QString("T(QT_SYNC_MENU_CUT)"));
        // The untranslated keys stay on the action as properties, next to the translated texts.
        QCOMPARE(action->property("texttag").toString(), QString("QT_SYNC_MENU_CUT"));
        QCOMPARE(action->property("tooltipTag").toString(), QString("QT_SYNC_MENU_PASTE"));
        QCOMPARE(action->toolTip(), QString("T(QT_SYNC_MENU_PASTE)"));
        QCOMPARE(action->statusTip(), QString("T(QT_SYNC_MENU_PASTE)"));
        // With Qt's default role, macOS may move an entry to the application menu because of its
        // text.
        QCOMPARE(action->menuRole(), QAction::NoRole);
        // An icon can be non-null although its file does not load; a list of sizes that is not
        // empty shows that it did.
        QVERIFY(!action->icon().availableSizes(QIcon::Normal, QIcon::Off).isEmpty());
        // Active is the highlighted state. The sizes are listed per mode without falling back to
        // Normal, so this sees the second picture alone.
        QVERIFY(!action->icon().availableSizes(QIcon::Active, QIcon::Off).isEmpty());
        // Both objects live in this thread, so the slot has run by the time trigger() returns.
        action->trigger();
        QCOMPARE(receiver.ran, QStringList{"slot_actionCut"});
    }

    // No tooltip key, no picture, a slot the receiver lacks: an entry that
    // shows and does nothing.
    void emptyPartsAndMissingSlot()
    {
        QWidget parent;
        Receiver receiver;
        // The highlight picture is passed although the normal one is missing: alone it must not
        // produce an icon.
        QAction* action = ActionFactory::newAction(&parent, "QT_SYNC_MENU_CUT", QString(), QString(), &receiver,
                                                   "slot_noSuchThing()", ":/res/images/Backup/combo-box-faq.png");
        // Qt shows the text where no tip was set.
        QCOMPARE(action->toolTip(), QString("T(QT_SYNC_MENU_CUT)"));
        // Unlike the tooltip, the status tip has no fallback to the text, so it shows that no tip
        // was set.
        QCOMPARE(action->statusTip(), QString());
        QCOMPARE(action->property("tooltipTag").toString(), QString());
        QVERIFY(action->icon().isNull());
        action->trigger();
        QVERIFY(receiver.ran.isEmpty());
    }

    // The catalogue's marker for a key it lacks is never shown as a tip.
    void unknownTooltipLeftUnset()
    {
        // Only the tooltip key of the about entry gets the marker; other keys are still
        // translated, so the entry's text stays normal.
        qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
            return call.args.at(0) == L"QT_BACKUP_BCKP_LH_ABOUT_BTN" ? qx::fake::Answer(L"@@__UNKNOWN__@@")
                                                                       : qx::fake::Answer(L"T(" + call.args.at(0) + L")");
        });
        QWidget parent;
        Receiver receiver;
        QAction* about = ActionFactory::actionAbout(&parent, &receiver);
        QCOMPARE(about->text(), QString("T(QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN)"));
        // Equal to the text because Qt falls back to it, which also proves that the marker was not
        // set as the tip.
        QCOMPARE(about->toolTip(), about->text());
        QCOMPARE(about->statusTip(), QString());
        // The key is kept even though its translation was missing.
        QCOMPARE(about->property("tooltipTag").toString(), QString("QT_BACKUP_BCKP_LH_ABOUT_BTN"));
    }

    void builders_data()
    {
        QTest::addColumn<Builder>("builder");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<bool>("icon");
        QTest::addColumn<QString>("slot");
        // A null tip means that the builder uses its text key for the tooltip too: the "cut" row
        // expects QT_SYNC_MENU_CUT in both places. The Builder parameter also converts the
        // lambdas, as the data column accepts exactly that type.
        const auto row = [](const char* name, Builder b, const char* text, const char* tip, bool icon,
                            const char* slot) {
            QTest::newRow(name) << b << QString(text) << QString(tip ? tip : text) << icon << QString(slot);
        };
        row("share", &ActionFactory::actionShare, "QT_SHARING_BUTTON", "QT_SHARING_TOOLTIP", true, "slot_actionShare");
        row("rename", &ActionFactory::actionRename, "QT_SYNC_MENU_EDIT_RENAME", nullptr, false, "slot_actionRename");
        row("cut", &ActionFactory::actionCut, "QT_SYNC_MENU_CUT", nullptr, false, "slot_actionCut");
        row("delete", &ActionFactory::actionDelete, "QT_SYNC_MENU_EDIT_DELETE", nullptr, false, "slot_actionDelete");
        row("paste", &ActionFactory::actionPaste, "QT_SYNC_MENU_PASTE", nullptr, false, "slot_actionPaste");
        // The flag is the present state and the text offers the opposite: true gives the DISABLE
        // key, false the ENABLE key.
        row("notif on", [](QWidget* p, QObject* r) { return ActionFactory::actionDisableEnableNotif(p, r, true); },
            "QT_BACKUP_BCKP_DISABLE_NOTIFICATION", nullptr, false, "slot_showBalloon");
        row("notif off", [](QWidget* p, QObject* r) { return ActionFactory::actionDisableEnableNotif(p, r, false); },
            "QT_BACKUP_BCKP_ENABLE_NOTIFICATION", nullptr, false, "slot_showBalloon");
        row("new profile", &ActionFactory::actionNewProfile, "QT_BACKUP_BCKP_PROFILE_CREATE_PROFILE", nullptr, false,
            "slot_newProfile");
        row("import", &ActionFactory::actionImport, "MENU_EDIT_IMPORT", nullptr, false, "slot_startScanDevices");
        // Here the flag picks the wording directly: true gives SHOW, false gives HIDE. Both run
        // the same slot.
        row("show", [](QWidget* p, QObject* r) { return ActionFactory::actionShowHide(p, r, true); },
            "QT_SYNC_IHM_DIALOG_SHOW", nullptr, false, "slot_showHide");
        row("hide", [](QWidget* p, QObject* r) { return ActionFactory::actionShowHide(p, r, false); },
            "QT_SYNC_IHM_DIALOG_HIDE", nullptr, false, "slot_showHide");
        row("options online", &ActionFactory::actionOptionsOnline, "QT_BACKUP_BCKP_ONLINE_ONLINE_SETTINGS_BUTTON",
            "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_OPTION_BTN", true, "slot_actionOptionsOnline");
        row("change profile", &ActionFactory::actionChangeProfile, "QT_BACKUP_BCKP_LOGO_CHANGE_PROFILE_TOOLTIP",
            "QT_BACKUP_BCKP_LH_LOGO_CHANGE_PROFILE", true, "slot_actionChangeProfile");
        row("options local", &ActionFactory::actionOptionsLocal, "QT_BACKUP_BCKP_ONLINE_DRIVE_SETTINGS_BUTTON",
            "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_OPTION_BTN", true, "slot_actionOptionsLocal");
        row("quit", &ActionFactory::actionQuit, "QT_BACKUP_BCKP_G_EXIT", nullptr, true, "slot_actionQuit");
        row("backup", &ActionFactory::actionBackup, "QT_BACKUP_BCKP_MAIN_INTERFACE_BACKUP_BTN",
            "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN", true, "slot_actionSync");
        row("copy", &ActionFactory::actionCopy, "QT_SYNC_DIALOG_LOG_COPY", nullptr, false, "slot_actionCopy");
        row("about", &ActionFactory::actionAbout, "QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN",
            "QT_BACKUP_BCKP_LH_ABOUT_BTN", true, "slot_actionAbout");
        row("open file", &ActionFactory::actionOpenFile, "QT_SYNC_MENU_FILE_OPEN", nullptr, false,
            "slot_actionOpenFileOnDevice");
        // Has the same text key as "restore file" below, but no picture, no tooltip key of its own
        // and another slot.
        row("right-click restore", &ActionFactory::actionRightClickRestore,
            "QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE", nullptr, false, "slot_actionRightClickRestore");
        row("current folder on PC", &ActionFactory::actionOpenCurrentFolderOnPC,
            "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_PC", nullptr, false, "slot_actionOpenCurrentFolderOnPC");
        row("file on device", &ActionFactory::actionOpenFileOnDevice, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FILE_DEVICE",
            nullptr, false, "slot_actionOpenFileOnDevice");
        // "folder on device" below has the same keys, so only the slot tells the two builders
        // apart; the same holds for the two folder entries on the PC.
        row("current folder on device", &ActionFactory::actionOpenCurrentFolderOnDevice,
            "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_DEVICE", nullptr, false, "slot_actionOpenCurrentFolderOnDevice");
        row("update", &ActionFactory::actionUpdate, "QT_BACKUP_BCKP_MAIN_INTERFACE_UPDATE_BTN", nullptr, true,
            "slot_actionUpdate");
        row("folder on device", &ActionFactory::actionOpenFolderOnDevice,
            "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_DEVICE", nullptr, false, "slot_actionOpenFolderOnDevice");
        row("faq", &ActionFactory::actionFAQ, "QT_SYNC_MENU_FAQ", nullptr, true, "slot_actionFAQ");
        row("folder on PC", &ActionFactory::actionOpenFolderOnPC, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_PC", nullptr,
            false, "slot_actionOpenFolderOnPC");
        row("file on PC", &ActionFactory::actionOpenFileOnPC, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FILE_PC", nullptr, false,
            "slot_actionOpenFileOnPC");
        row("video", &ActionFactory::actionWatchVideo, "QT_MENU_VIDEO", nullptr, true, "slot_actionWatchVideo");
        row("restore file", &ActionFactory::actionRestoreFile, "QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE",
            "QT_BACKUP_BCKP_LH_RESTORE_FILE", true, "slot_actionRestoreFile");
    }

    // Each builder: its keys, a picture that loads when it names one, no
    // highlight picture outside "QUOM", its slot, no shortcut, not checkable.
    void builders()
    {
        QFETCH(Builder, builder);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(bool, icon);
        QFETCH(QString, slot);
        QWidget parent;
        Receiver receiver;
        QAction* action = builder(&parent, &receiver);
        QCOMPARE(action->property("texttag").toString(), text);
        QCOMPARE(action->property("tooltipTag").toString(), tooltip);
        QCOMPARE(action->text(), "T(" + text + ")");
        // Checked both ways: a row with false fails if the builder has a picture after all.
        QCOMPARE(!action->icon().availableSizes(QIcon::Normal, QIcon::Off).isEmpty(), icon);
        // Relies on the edition from makeTest() not being named "QUOM".
        QVERIFY(action->icon().availableSizes(QIcon::Active, QIcon::Off).isEmpty());
        QVERIFY(!action->isCheckable());
        QVERIFY(action->shortcut().isEmpty());
        action->trigger();
        // Exactly one entry: the action is connected once, and to this slot only.
        QCOMPARE(receiver.ran, QStringList{slot});
    }

    // The glowing highlight pictures belong to the edition named "QUOM".
    void quomGlow()
    {
        // Set before the builders run, since the pictures are chosen while an action is being
        // built.
        edition->setBrandingName("QUOM");
        QWidget parent;
        for (Builder builder : {&ActionFactory::actionBackup, &ActionFactory::actionRestoreFile}) {
            // No receiver is needed, because the action is never triggered and only its icon is
            // looked at.
            QAction* action = builder(&parent, nullptr);
            QVERIFY(!action->icon().availableSizes(QIcon::Active, QIcon::Off).isEmpty());
        }
        // One letter more shows that the whole name is compared, not its beginning. It also shows
        // that the choice is made anew for each action.
        edition->setBrandingName("QUOMS");
        QVERIFY(ActionFactory::actionBackup(&parent, nullptr)->icon().availableSizes(QIcon::Active).isEmpty());
    }

  private:
    // Held by the test so that quomGlow() can rename the edition that the builders consult; init()
    // replaces it before each test and data row.
    QSharedPointer<edition::TestEdition> edition;
};

// The two Q_OBJECT classes are defined in this source file, not in a header, so the moc output has
// to be included after them.
QX_TEST_CLASS(ActionFactoryTest)
#include "ActionFactoryTest.moc"
