// The vault's drop box over the fake engine (texts "T(key)") in the shipped
// edition, offscreen: where it starts, its pictures through a drag and a
// drop, what a drop or a paste hands on, the success mark, the menu's
// entries, labels and placement, the manager entry, and the upload
// animation of an edition that has one.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "model/AbstractProfileManager.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/ViewSupport.h"
#include "view/vault/VaultBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using qx::test::child;
using qx::test::ScopedScreens;
using qx::view::VaultBox;

namespace {

// Feeds the box made-up drag, drop, key, mouse and pointer events and reads back its picture, its
// menu and its signals. Pictures are recognised by the path in the frame's style sheet and menu
// entries by their translation key, so the tests need no rendering. A drag enter, a drop and
// slot_dropCompleted() form one cycle and are sent in that order. The fake engine, the edition and
// the clipboard are shared by the whole process, which is why init() sets them anew and why a test
// changes the edition or the manager's answer before it builds its box.
const QList<QUrl> kTwoFiles = {QUrl::fromLocalFile("/home/anna/Letters/letter to Anna.odt"),
                               QUrl::fromLocalFile("/home/anna/Photos")};

// The caller owns the result. The drop tests keep it in a unique_ptr, while setClipboard() passes
// it on to the clipboard.
QMimeData* files(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Carries text but no URLs, which makes it the counterexample for drops and pastes.
QMimeData* plainText()
{
    auto* data = new QMimeData;
    data->setText("not a file");
    return data;
}

// The picture the box shows now (its name in the frame's style sheet).
QString picture(const VaultBox& box)
{
    // The path is what stands between the first "url(" and the next ")": "image: url(:/a/b.png)"
    // gives ":/a/b.png". The 4 skips the length of "url(". The sheet must hold such a part and
    // write the path without quotes.
    const QString sheet = child<QFrame>(box, "frame")->styleSheet();
    const int start = sheet.indexOf("url(") + 4;
    return sheet.mid(start, sheet.indexOf(')', start) - start);
}

QString brellon(const char* name)
{
    return QString(":/res/images/Lockvane/Brellon/") + name;
}

// Sends the event straight to the box and waits for it to be handled, so the answer can be read at
// once. The event does not own the data, which must outlive the call.
bool dragEnter(VaultBox& box, QMimeData* data)
{
    QDragEnterEvent event(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &event);
    return event.isAccepted();
}

// Call dragEnter() on the same box first: Qt delivers a drop to the widget that accepted the drag
// before it.
void drop(VaultBox& box, QMimeData* data)
{
    QDropEvent event(QPointF(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &event);
}

void setClipboard(QMimeData* data)
{
    // The clipboard takes ownership and deletes the data when it is replaced, so the caller must
    // not keep or free it.
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

// The menu's entries, a separator as "-".
QStringList entries(const VaultBox& box)
{
    QStringList texts;
    for (QAction* entry : box.menu()->actions())
        texts << (entry->isSeparator() ? QString("-") : entry->text());
    return texts;
}

// Looks an entry up by its translation key in the "texttag" property, not by its label, so the
// lookup does not depend on the text the engine returns.
QAction* entry(const VaultBox& box, const char* key)
{
    for (QAction* entry : box.menu()->actions()) {
        if (entry->property("texttag").toString() == key)
            return entry;
    }
    // QVERIFY leaves a function without a value and so cannot be used in one that returns a
    // pointer; the warning names the missing key instead.
    qWarning("no entry %s", key);
    return nullptr;
}

// Sets what the engine replies from now on, replacing the earlier reply. It does not touch a box
// that already exists: the box learns of it when it asks again, on a trigger or in
// updateStateProfileManager().
void answerManager(bool installed)
{
    qx::fake::setAnswer("qxAPP_IsManagerInstalled",
                        qx::fake::Answer(installed ? L"<manager installed=\"true\" />\n"
                                                   : L"<manager installed=\"false\" />\n"));
}

} // namespace

class VaultBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void startsInTheAvailableCorner_data();
    void startsInTheAvailableCorner();
    void picturesFollowADrag();
    void aDropOfFilesHandsThemOnOnce();
    void aDropWithoutUrlsIsAnErrorOnly();
    void pasteWithControlV();
    void theSuccessMarkGoesAfter3000MsEvenUnderThePointer();
    void theCloseButtonFollowsThePointer();
    void menuEntries();
    void entryFourFollowsTheMainWindow();
    void pasteEntryFollowsTheClipboard();
    void menuPlacement_data();
    void menuPlacement();
    void entriesEmitTheirSignals();
    void managerEntryInstallsOnceUntilTheEnd();
    void managerEntryUninstallsAndAsksAgain();
    void withoutMenuARightClickDoesNothing();
    void anAnimatingEditionRunsItsFrames();
};

// Runs before every test and before every data row.
void VaultBoxTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::make("LOCKVANEBRELLON");
    // Files left by a paste test would otherwise still be there for the next one.
    QGuiApplication::clipboard()->clear();
}

void VaultBoxTest::startsInTheAvailableCorner_data()
{
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");
    // The place is the available area's right and bottom edge less the box's 205 pixels: 1920 -
    // 205 = 1715 and 1080 - 205 = 875.
    QTest::newRow("one screen, no panel") << QList<QRect>{QRect(0, 0, 1920, 1080)} << QRect(0, 0, 1920, 1080)
                                          << QPoint(1715, 875);
    // The area starts at 32 and is 1048 high, so it still ends at 1080 and the corner does not
    // move.
    QTest::newRow("a panel at the top")
        << QList<QRect>{QRect(0, 0, 1920, 1080)} << QRect(0, 32, 1920, 1048) << QPoint(1715, 875);
    // Here the area ends at 48 + 1232 = 1280 and at 990, which gives 1075 and 785. Using the width
    // alone without the offset of 48 would put the box too far left.
    QTest::newRow("a panel at the left and the bottom")
        << QList<QRect>{QRect(0, 0, 1280, 1024)} << QRect(48, 0, 1232, 990) << QPoint(1075, 785);
    // The first screen listed starts at x = 1920, so the corner is 1920 + 1280 - 205 = 2995 and
    // 1024 - 205 = 819. A box placed from the origin would land on the other screen.
    QTest::newRow("the primary screen right of another")
        << QList<QRect>{QRect(1920, 0, 1280, 1024), QRect(0, 0, 1920, 1080)} << QRect(1920, 0, 1280, 1024)
        << QPoint(2995, 819);
}

void VaultBoxTest::startsInTheAvailableCorner()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    // The screens have to be in place before the box is built, because it takes its position in
    // the constructor and not when shown.
    ScopedScreens layout(screens);
    layout.available(0, available);
    // The three flags are, in order, stay on top, offer the close button and have a menu.
    VaultBox box(false, true, true);
    QCOMPARE(box.pos(), place);
    QCOMPARE(box.size(), QSize(205, 205));
    box.show();
    QVERIFY(!child<QWidget>(box, "quiteButton")->isVisible());
    QVERIFY(!child<QWidget>(box, "successFrame")->isVisible());
    QCOMPARE(picture(box), brellon("QJ_vaultBox_nonClose.png"));
    // The mask cuts off the hints, leaving the window type to compare exactly.
    QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(box.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(box.windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(box.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(box.acceptDrops());
    QVERIFY(VaultBox(true, true, true).windowFlags() & Qt::WindowStaysOnTopHint);
}

void VaultBoxTest::picturesFollowADrag()
{
    VaultBox box(false, true, true);
    std::unique_ptr<QMimeData> text(plainText());
    // Anything dragged over it is accepted.
    QVERIFY(dragEnter(box, text.get()));
    // The picture changes for plain text too: whether the data is usable is decided at the drop,
    // not while dragging.
    QCOMPARE(picture(box), brellon("QJ_vaultBox_DragEnter.png"));
    QDragLeaveEvent leave;
    QApplication::sendEvent(&box, &leave);
    QCOMPARE(picture(box), brellon("QJ_vaultBox_nonClose.png"));
}

void VaultBoxTest::aDropOfFilesHandsThemOnOnce()
{
    VaultBox box(false, true, true);
    QSignalSpy dropped(&box, &VaultBox::signal_vaultBoxDropped);
    QSignalSpy error(&box, &VaultBox::signal_urlErrorDropped);
    std::unique_ptr<QMimeData> data(files(kTwoFiles));
    dragEnter(box, data.get());
    drop(box, data.get());
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).value<QList<QUrl>>(), kTwoFiles);
    QCOMPARE(error.count(), 0);
    // The drop picture stays until the copy ends.
    QCOMPARE(picture(box), brellon("QJ_vaultBox_DropEvent.png"));
    // The box cannot know when the copy is done, so this call ends the drop state. With false the
    // picture goes back but no success mark appears.
    box.slot_dropCompleted(false);
    QCOMPARE(picture(box), brellon("QJ_vaultBox_nonClose.png"));
    // The box was never shown, so isVisible() would be false in any case. isHidden() turns false
    // as soon as the mark's own show() is called, and so tells whether the slot did that.
    QVERIFY(child<QWidget>(box, "successFrame")->isHidden());
}

void VaultBoxTest::aDropWithoutUrlsIsAnErrorOnly()
{
    VaultBox box(false, true, true);
    QSignalSpy dropped(&box, &VaultBox::signal_vaultBoxDropped);
    QSignalSpy error(&box, &VaultBox::signal_urlErrorDropped);
    std::unique_ptr<QMimeData> text(plainText());
    dragEnter(box, text.get());
    drop(box, text.get());
    QCOMPARE(error.count(), 1);
    QCOMPARE(dropped.count(), 0);
    // No copy follows a refused drop, so the box has to restore its picture itself, without
    // slot_dropCompleted().
    QCOMPARE(picture(box), brellon("QJ_vaultBox_nonClose.png"));
}

void VaultBoxTest::pasteWithControlV()
{
    VaultBox box(false, true, true);
    QSignalSpy dropped(&box, &VaultBox::signal_vaultBoxDropped);
    setClipboard(files(kTwoFiles));
    QVERIFY(box.isThereDataInClipboard());
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.at(0).at(0).value<QList<QUrl>>(), kTwoFiles);
    // The picture does not change.
    QCOMPARE(picture(box), brellon("QJ_vaultBox_nonClose.png"));
    // Other keys do nothing.
    QTest::keyClick(&box, Qt::Key_V);
    // Each of these has one half of the shortcut right: the key without Control, Control with
    // another key, and the key with another modifier.
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_V, Qt::AltModifier);
    QCOMPARE(dropped.count(), 1);
    // Text only: nothing.
    setClipboard(plainText());
    QVERIFY(!box.isThereDataInClipboard());
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dropped.count(), 1);
}

void VaultBoxTest::theSuccessMarkGoesAfter3000MsEvenUnderThePointer()
{
    VaultBox box(false, true, true);
    box.show();
    // The pointer's arrival is made up here, and no leave event follows, so nothing but the end of
    // the mark can take the close button away.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&box, &enter);
    QWidget* mark = child<QWidget>(box, "successFrame");
    QWidget* close = child<QWidget>(box, "quiteButton");
    box.slot_dropCompleted(true);
    QCoreApplication::processEvents();
    QVERIFY(mark->isVisible());
    QVERIFY(close->isVisible());
    // The macro runs the event loop while it polls, which lets the timer fire, and goes on once
    // the mark is gone. The 10000 ms are just the upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(!mark->isVisible(), 10000);
    // The pointer never left, yet the close button went with the mark.
    QVERIFY(!close->isVisible());
}

void VaultBoxTest::theCloseButtonFollowsThePointer()
{
    for (bool closable : {true, false}) {
        VaultBox box(false, closable, true);
        box.show();
        QSignalSpy closed(&box, &VaultBox::signal_actionClosed);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&box, &enter);
        QPushButton* close = child<QPushButton>(box, "quiteButton");
        QCOMPARE(close->isVisible(), closable);
        // click() also works on a hidden button, so the count of 0 for the box without a close
        // button shows that it sends nothing even then.
        close->click();
        QCOMPARE(closed.count(), closable ? 1 : 0);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&box, &leave);
        QVERIFY(!close->isVisible());
    }
}

void VaultBoxTest::menuEntries()
{
    // The first flag is true, which is why the on-top entry is expected to be ticked below.
    VaultBox box(true, true, true);
    // The order counts, since later checks use positions in it: 4 is the main window's entry, 7
    // the manager's and 15 the exit. Sixteen lines less five separators leave the eleven entries
    // numbered 1 to 11.
    const QStringList expected = {"T(QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_ADD)",
                                  "T(QT_SYNC_MENU_PASTE)",
                                  "-",
                                  "T(QT_QJ_HIDE_VAULT_BOX)",
                                  "T(QT_QJ_HIDE_VAULT_SCREEN)",
                                  "T(QT_QJ_DISPLAY_TOP)",
                                  "-",
                                  "T(QT_QJ_QJMANAGER_INSTALL_SPEACH)",
                                  "-",
                                  "T(QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN)",
                                  "T(BCKP_UPDATE_UPDATE)",
                                  "-",
                                  "T(QT_SYNC_MENU_HELP)",
                                  "T(QT_SYNC_MENU_TUTORIAL)",
                                  "-",
                                  "T(QT_BACKUP_BCKP_G_EXIT)"};
    QCOMPARE(entries(box), expected);
    QAction* onTop = entry(box, "QT_QJ_DISPLAY_TOP");
    QVERIFY(onTop->isCheckable());
    QVERIFY(onTop->isChecked());
    QVERIFY(!entry(box, "QT_BACKUP_BCKP_G_EXIT")->icon().isNull());
    QVERIFY(entry(box, "QT_SYNC_MENU_PASTE")->icon().isNull());
    // Values outside 1 to 11 have no entry.
    for (int value : {0, 12, 24}) {
        // The integers are cast to the enum, and a value without an entry must give an empty tag
        // and an empty signal name.
        QVERIFY(box.getActionTag(qx::view::action_t(value)).isEmpty());
        QVERIFY(box.getActionSignal(qx::view::action_t(value)).isEmpty());
    }
    // A change of language translates every entry again.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        // The new answer wraps the key in FR( ), so an entry that kept its old label still shows
        // T( ) and fails.
        return qx::fake::Answer(L"FR(" + call.args.at(0) + L")");
    });
    // The slot is called by name and runs before the call returns; a missing slot makes the call
    // return false.
    QVERIFY(QMetaObject::invokeMethod(&box, "slot_localize"));
    QCOMPARE(entries(box).at(7), QString("FR(QT_QJ_QJMANAGER_INSTALL_SPEACH)"));
    QCOMPARE(entries(box).at(15), QString("FR(QT_BACKUP_BCKP_G_EXIT)"));
}

void VaultBoxTest::entryFourFollowsTheMainWindow()
{
    VaultBox box(false, true, true);
    // The series repeats false first, then changes in both directions, so a label that merely
    // flipped on each call would fail at the second step.
    for (bool shown : {false, false, true, false, true}) {
        box.setActiveWinwdowVisible(shown);
        QCOMPARE(entries(box).at(4), shown ? QString("T(QT_QJ_HIDE_VAULT_SCREEN)") : QString("T(QT_QJ_SHOW_VAULT_SCREEN)"));
    }
}

void VaultBoxTest::pasteEntryFollowsTheClipboard()
{
    VaultBox box(false, true, true);
    box.show();
    QAction* paste = entry(box, "QT_SYNC_MENU_PASTE");
    setClipboard(plainText());
    // The clipboard is filled before the click, because the paste entry is brought up to date when
    // the menu opens. The click returns with the menu still open, so the state can be read.
    QTest::mouseClick(&box, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(box.menu()->isVisible());
    QVERIFY(!paste->isEnabled());
    // The menu is closed in between so that the second click opens it afresh and the entry is
    // checked again.
    box.menu()->hide();
    setClipboard(files(kTwoFiles));
    QTest::mouseClick(&box, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    QVERIFY(box.menu()->isVisible());
    QVERIFY(paste->isEnabled());
    QSignalSpy dropped(&box, &VaultBox::signal_vaultBoxDropped);
    paste->trigger();
    QCOMPARE(dropped.count(), 1);
    box.menu()->hide();
}

void VaultBoxTest::menuPlacement_data()
{
    // On a 1920 x 1080 screen; w and h are the menu's size, (x, y) its
    // place as a function of them.
    QTest::addColumn<QPoint>("boxAt");
    QTest::addColumn<int>("wFactorX"); // x = baseX + wFactorX * w
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("hFactorY"); // y = baseY + hFactorY * h
    QTest::addColumn<int>("baseY");
    // The starting point is 117 left of the box's corner and 117 below it: 800 - 117 = 683 and 400
    // + 117 = 517. With room on all sides the menu's size plays no part.
    QTest::newRow("mid-screen: left of the box, below its middle") << QPoint(800, 400) << 0 << 683 << 0 << 517;
    // The starting point would be 900 + 117 = 1017. Going up by the menu's height and 30 gives 987
    // - h.
    QTest::newRow("near the bottom: above by its height and 30") << QPoint(800, 900) << 0 << 683 << -1 << 987;
    // Going up from 1117 in the same way gives 1087 - h, so the menu would end at 1087, below the
    // screen. It is set against the last pixel row, 1079, instead.
    QTest::newRow("below the bottom: against the bottom") << QPoint(800, 1000) << 0 << 683 << -1 << 1079;
    // 10 - 117 = -107 lies off the screen, so the menu moves right by its own width, to w - 107.
    QTest::newRow("near the left edge: right by its width") << QPoint(10, 400) << 1 << -107 << 0 << 517;
    // 1900 - 117 = 1783 leaves too little room for the menu, so its place is counted back from the
    // last pixel column, 1919.
    QTest::newRow("near the right edge: against the right") << QPoint(1900, 400) << -1 << 1919 << 0 << 517;
}

void VaultBoxTest::menuPlacement()
{
    QFETCH(QPoint, boxAt);
    QFETCH(int, wFactorX);
    QFETCH(int, baseX);
    QFETCH(int, hFactorY);
    QFETCH(int, baseY);
    ScopedScreens layout({QRect(0, 0, 1920, 1080)});
    VaultBox box(false, true, true);
    box.move(boxAt);
    QMenu* menu = box.menu();
    box.displayMenu();
    // The size depends on font and style, so the expected place is worked out from the real menu
    // and not written down as a number.
    const QSize size = menu->sizeHint();
    // With a width of 107 or less, the row near the left edge would not bring the menu onto the
    // screen.
    QVERIFY(size.width() > 107 && size.height() > 0);
    QCOMPARE(menu->pos(), QPoint(baseX + wFactorX * size.width(), baseY + hFactorY * size.height()));
    QVERIFY(box.menu()->isVisible());
    box.menu()->hide();
}

void VaultBoxTest::entriesEmitTheirSignals()
{
    VaultBox box(false, true, true);
    QSignalSpy add(&box, &VaultBox::signal_actionAddFiles);
    QSignalSpy hide(&box, &VaultBox::signal_actionHideBox);
    QSignalSpy screen(&box, &VaultBox::signal_actionShowHideScreen);
    QSignalSpy onTop(&box, &VaultBox::signal_actionDisplayTop);
    QSignalSpy about(&box, &VaultBox::signal_actionAbout);
    QSignalSpy update(&box, &VaultBox::signal_actionUpdate);
    QSignalSpy help(&box, &VaultBox::signal_actionFAQ);
    QSignalSpy tutorial(&box, &VaultBox::signal_actionOpenTutorial);
    QSignalSpy quit(&box, &VaultBox::signal_actionQuit);
    QSignalSpy doubleClicked(&box, &VaultBox::signal_doubleClicked);
    // The entries that send no argument and need no preparation. Paste and the manager entry have
    // tests of their own, and the on-top entry is checked below for the state it passes.
    const std::vector<std::pair<const char*, QSignalSpy*>> rows = {
        {"QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_ADD", &add},
        {"QT_QJ_HIDE_VAULT_BOX", &hide},
        {"QT_QJ_HIDE_VAULT_SCREEN", &screen},
        {"QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN", &about},
        {"BCKP_UPDATE_UPDATE", &update},
        {"QT_SYNC_MENU_HELP", &help},
        {"QT_SYNC_MENU_TUTORIAL", &tutorial},
        {"QT_BACKUP_BCKP_G_EXIT", &quit}};
    for (const auto& row : rows) {
        entry(box, row.first)->trigger();
        // Checked right after its trigger, with the key as the message, so a failure names the
        // entry.
        QVERIFY2(row.second->count() == 1, row.first);
    }
    // Each signal once: no entry reached another's.
    for (const auto& row : rows)
        QCOMPARE(row.second->count(), 1);
    // The on-top entry tells its new state.
    entry(box, "QT_QJ_DISPLAY_TOP")->trigger();
    entry(box, "QT_QJ_DISPLAY_TOP")->trigger();
    QCOMPARE(onTop.count(), 2);
    // The box was built with on top off, so the first trigger turns it on and the second off
    // again.
    QCOMPARE(onTop.at(0).at(0).toBool(), true);
    QCOMPARE(onTop.at(1).at(0).toBool(), false);
    QTest::mouseDClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // A double click includes ordinary presses and releases as well, and together they must give a
    // single report.
    QCOMPARE(doubleClicked.count(), 1);
}

void VaultBoxTest::managerEntryInstallsOnceUntilTheEnd()
{
    // The answer has to be set before the box is built, since the manager's state and the entry's
    // label are checked straight after.
    answerManager(false);
    VaultBox box(false, true, true);
    QCOMPARE(qx::model::ModelLazyFactory::getProfileManager()->getState(), qx::model::IPM_NOT_INSTALLED);
    QSignalSpy manager(&box, &VaultBox::signal_actionManager);
    QAction* install = entry(box, "QT_QJ_QJMANAGER_INSTALL_SPEACH");
    QCOMPARE(install->text(), QString("T(QT_QJ_QJMANAGER_INSTALL_SPEACH)"));
    install->trigger();
    QCOMPARE(manager.count(), 1);
    // The argument is whether the manager is installed: false asks for an install, true for an
    // uninstall.
    QCOMPARE(manager.at(0).at(0).toBool(), false);
    // While the installer runs, nothing more.
    install->trigger();
    QCOMPARE(manager.count(), 1);
    // The installer failed: the entry may ask again, once.
    box.clearInstallRequest();
    // Clearing the request permits one more report, not any number: of these two triggers the
    // second is held back again.
    install->trigger();
    install->trigger();
    QCOMPARE(manager.count(), 2);
    QCOMPARE(manager.at(1).at(0).toBool(), false);
    // The installer ended well: the entry turns into the uninstall entry.
    answerManager(true);
    // This call brings the engine's new answer into both the shared state and the label. The entry
    // stays the same object, so the pointer fetched earlier is still good.
    box.updateStateProfileManager();
    QCOMPARE(install->text(), QString("T(QT_QJ_QJMANAGER_UNINSTALL_SPEACH)"));
    QCOMPARE(qx::model::ModelLazyFactory::getProfileManager()->getState(), qx::model::IPM_INSTALLED_WITH_PROFILE);
}

void VaultBoxTest::managerEntryUninstallsAndAsksAgain()
{
    answerManager(true);
    VaultBox box(false, true, true);
    QSignalSpy manager(&box, &VaultBox::signal_actionManager);
    QAction* uninstall = entry(box, "QT_QJ_QJMANAGER_UNINSTALL_SPEACH");
    QCOMPARE(uninstall->text(), QString("T(QT_QJ_QJMANAGER_UNINSTALL_SPEACH)"));
    // Questions asked while the box was being built are dropped here, so the count below covers
    // the triggers alone.
    qx::fake::clearCalls();
    uninstall->trigger();
    uninstall->trigger();
    // Unlike an install, an uninstall is not held back while one is pending: two triggers give two
    // reports.
    QCOMPARE(manager.count(), 2);
    QCOMPARE(manager.at(0).at(0).toBool(), true);
    QCOMPARE(manager.at(1).at(0).toBool(), true);
    // Every trigger asks the engine afresh, which is how the entry notices a manager removed in
    // the meantime.
    QCOMPARE(qx::fake::calls("qxAPP_IsManagerInstalled").size(), std::size_t(2));
    // Once the engine says it is gone, the entry installs.
    answerManager(false);
    uninstall->trigger();
    QCOMPARE(uninstall->text(), QString("T(QT_QJ_QJMANAGER_INSTALL_SPEACH)"));
    uninstall->trigger();
    // Two reports from before, one from the trigger that found the manager gone, and one from the
    // trigger after it. The last one, at index 3, must ask for an install.
    QCOMPARE(manager.count(), 4);
    QCOMPARE(manager.at(3).at(0).toBool(), false);
}

void VaultBoxTest::withoutMenuARightClickDoesNothing()
{
    VaultBox box(false, true, false);
    box.show();
    QVERIFY(box.menu() == nullptr);
    QTest::mouseClick(&box, Qt::RightButton, Qt::NoModifier, QPoint(100, 100));
    // The search covers all descendants, so it also finds a menu made on the spot by the click.
    QVERIFY(box.findChildren<QMenu*>().isEmpty());
    // This call and the two after it work on the menu where there is one; without it they must
    // simply return.
    box.setActiveWinwdowVisible(false);
    box.displayMenu();
    box.updateStateProfileManager();
}

void VaultBoxTest::anAnimatingEditionRunsItsFrames()
{
    // Replaces the edition set in init(), and comes before the box is built so that the box takes
    // its pictures and animation from it.
    edition::make("ORBELIONLINE");
    VaultBox box(false, true, true);
    QTimer* timer = box.findChild<QTimer*>();
    QVERIFY(timer != nullptr);
    // The timer exists from the start but must not run before a drop.
    QVERIFY(!timer->isActive());
    std::unique_ptr<QMimeData> data(files(kTwoFiles));
    dragEnter(box, data.get());
    drop(box, data.get());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 250);
    QStringList shown;
    // Ten steps over eight frames go past the end once: the ninth step is back at upload-1 and the
    // tenth at upload-2.
    for (int tick = 0; tick < 10; ++tick) {
        // The frames are stepped by hand. The loop does not run the event loop, so the timer
        // itself, though active, cannot add a frame of its own.
        QVERIFY(QMetaObject::invokeMethod(&box, "slot_nextAnimeIcon"));
        shown << picture(box).section('/', -1);
    }
    const QStringList expected = {"upload-1.png", "upload-2.png", "upload-3.png", "upload-4.png", "upload-5.png",
                                  "upload-6.png", "upload-7.png", "upload-8.png", "upload-1.png", "upload-2.png"};
    QCOMPARE(shown, expected);
    QVERIFY(picture(box).startsWith(":/res/images/OnlineBackup/"));
    box.slot_dropCompleted(true);
    // The timer must stop with the copy, or its next tick would put an upload frame over the
    // resting picture.
    QVERIFY(!timer->isActive());
    QCOMPARE(picture(box), QString(":/res/images/OnlineBackup/QJ_vaultBox_nonClose.png"));
    // A new drop starts again from the first frame.
    dragEnter(box, data.get());
    drop(box, data.get());
    // The last run stopped at upload-2, so without a reset this step would show upload-3.
    QVERIFY(QMetaObject::invokeMethod(&box, "slot_nextAnimeIcon"));
    QCOMPARE(picture(box).section('/', -1), QString("upload-1.png"));
}

QX_TEST_CLASS(VaultBoxTest)
#include "VaultBoxTest.moc"
