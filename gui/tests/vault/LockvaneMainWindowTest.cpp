// The vault main window over the fake engine (texts "T(key)"), offscreen:
// what construction leaves, the show/hide toggle from each state with its
// signal_showHide sequence, the password re-entry, the close button, child
// windows hidden and brought back, on top, the list's context menu, and
// each drop-box entry to the command it runs, and what an add's wait lets
// through (input delivered as the window system delivers it).
#include "support/QxTest.h"

#include "StoredSetting.h"
#include "VaultWindowFixtures.h"
#include "controller/MainControllerLockvane.h"
#include "controller/OnlineBackupController.h"
#include "core/BackupActionController.h"
#include "core/ProfileSettings.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/FileListModelLockvane.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "support/PlatformInput.h"
#include "support/ViewSupport.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/QxWindow.h"
#include "view/login/AboutWidget.h"
#include "view/online/MainWindowOnlineLogged.h"
#include "view/online/MainWindowOnlineNotLogged.h"
#include "view/tray/SyncLogDialog.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/vault/PathFinder.h"
#include "view/vault/PleaseWaitLockvane.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/VaultBox.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <functional>
#include <memory>

using qx::test::child;
using qx::view::LockvaneMainWindow;
using qx::view::VaultBox;
using namespace vaultlist;
using namespace vaultwindow;

namespace {

// What the context menu offered when it last opened: the entries' texts
// ("-" a separator, "(off)" after a disabled one).
QStringList s_menu;
// Counted apart from the text list, so that a press that opens no menu (count 0) differs from one
// that opens a menu without entries (count 1, list empty).
int s_menus = 0;

// Installed by init() as the window's menu runner. It reads the entries and returns without
// running the menu, so a test's right press comes back at once instead of waiting in a popup loop.
void noteMenu(QMenu* menu)
{
    ++s_menus;
    // Emptied first, so the list describes the latest menu alone even if one test opens several.
    s_menu.clear();
    for (QAction* action : menu->actions())
        s_menu << (action->isSeparator() ? QString("-")
                                         : action->text() + (action->isEnabled() ? "" : " (off)"));
}

// The poller's next fetch brings those events, the one after none.
void answerEvents(const wchar_t* events)
{
    // The order matters: the events are put in place, the poller's slot is called by hand so that
    // no timer has to fire, and the empty answer goes in last.
    qx::fake::setAnswer("qxBackup_GetEvents", qx::fake::Answer(events));
    qx::core::BackupActionController::getInstance()->slot_pollerTimer();
    // Left in place, the same events would come again with a further poll, and a second sync_end
    // could end an add started later in the test.
    qx::fake::setAnswer("qxBackup_GetEvents", qx::fake::Answer(L"<events/>"));
}

// Puts the URLs on the application's clipboard the way a file manager's copy does, as URL data
// rather than text.
void setClipboardUrls(const QList<QUrl>& urls)
{
    // No delete is needed: QClipboard::setMimeData() takes ownership of the object.
    auto* data = new QMimeData;
    data->setUrls(urls);
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before and
// cleanup() after each test, and for a data-driven test around each row. A slot named like a test
// with "_data" added supplies that test's rows.
class LockvaneMainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void construction_data();
    void construction();
    void toggle_data();
    void toggle();
    void reentry_data();
    void reentry();
    void theCloseButtonHidesTheVault();
    void childWindowsFollowTheWindow();
    void tutorialAndLogWindowFollowTheVault();
    void onTop();
    void contextMenu_data();
    void contextMenu();
    void dropBoxEntries_data();
    void dropBoxEntries();
    void anAddsWaitStaysThroughAListing();
    void anAddsWaitTakesDropsAndPastesOnly();
    void otherWaitsStayModal();

  private:
    // Set by start() in each test and released in cleanup(). Kept as a member and not as a local,
    // so it outlives the window, which is a local of the test and is destroyed when the test
    // returns.
    QSharedPointer<qx::model::BackupProfileModel> profile_;
};

// Brings back what outlives a single test: the recorded menu, the clipboard and the list of opened
// URLs. The clipboard counts because contextMenu() has a row with files copied followed by one
// with none; without the clear() the second would find "paste" enabled.
void LockvaneMainWindowTest::init()
{
    LockvaneMainWindow::setMenuRunnerForTesting(&noteMenu);
    s_menu.clear();
    s_menus = 0;
    QApplication::clipboard()->clear();
    qx::test::clearOpenedUrls();
}

// Runs also when a failed check has left the test early. The window is gone by then, being a local
// of the test; after it the profile is released, and stop() comes last.
void LockvaneMainWindowTest::cleanup()
{
    LockvaneMainWindow::setMenuRunnerForTesting(nullptr);
    profile_.reset();
    stop();
}

// The "onTop" column is text and not a bool because it has three states: "true", "false" and
// empty, the last meaning that the test stores nothing before the window is built.
void LockvaneMainWindowTest::construction_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("onTop"); // in "vaultConfig.ini" before; empty: absent
    QTest::addColumn<bool>("tutorial");
    QTest::addColumn<bool>("argument");
    QTest::newRow("online edition, nothing stored") << "LOCKVANEBRELLON"
                                                    << "" << false << false;
    QTest::newRow("on top, tutorial, vault just created") << "LOCKVANEBRELLON"
                                                          << "true" << true << true;
    QTest::newRow("edition without online") << "LOCKVANEBRELLONLOCAL"
                                            << "false" << false << false;
}

// Checks what the constructor alone leaves. The stored setting and the tutorial option are
// therefore written before the window exists, and nothing but the event loop runs between
// construction and the checks.
void LockvaneMainWindowTest::construction()
{
    QFETCH(QString, edition);
    QFETCH(QString, onTop);
    QFETCH(bool, tutorial);
    QFETCH(bool, argument);
    // The temporary byte array lives until the end of this statement, which covers the whole call
    // that reads its pointer.
    profile_ = start(edition.toLatin1().constData());
    if (!onTop.isEmpty())
        qx::core::ProfileSettings::setAlwaysOnTop(onTop == "true");
    profile_->getOptionModel()->setShowTutorial(tutorial);
    // Built here and not through make() as in the other tests, so that the row's flag reaches the
    // constructor.
    std::unique_ptr<LockvaneMainWindow> window(new LockvaneMainWindow(argument));
    // Widgets placed in the shown window show from the event loop.
    QCoreApplication::processEvents();

    QVERIFY(window->isVisible());
    QCOMPARE(window->objectName(), QString("LockvaneMainWindow"));
    QCOMPARE(window->windowTitle(), QString("T(PRODUCTNAME)"));
    QCOMPARE(window->minimumSize(), QSize(950, 530));
    VaultBox* box = window->vaultBox();
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QString("T(PRODUCTNAME)"));
    // An empty column counts as not on top: with nothing stored, the window has to start as if
    // "false" had been stored.
    const bool top = onTop == "true";
    QCOMPARE(window->isAlwaysOnTop(), top);
    QCOMPARE(bool(box->windowFlags() & Qt::WindowStaysOnTopHint), top);
    // The mask strips the hint bits and leaves the window type, which is compared as a whole.
    // Qt::Tool shares bits with other types (Qt::Dialog is 0x3, Qt::Tool 0xb), so a bare & with
    // Qt::Tool would accept a plain dialog too.
    QCOMPARE(box->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
    // The setting is stored again at construction.
    qx::core::ProfileSettings::resetForTesting();
    // Read from the settings file itself, not through the getter. In the first row no entry was
    // written beforehand, and the constructor has to leave "false" there.
    QCOMPARE(vaulttest::storedSetting(qx::core::ProfileSettings::fileName(), "alwaysOnTop"),
             QString(top ? "true" : "false"));
    QVERIFY(qx::core::ProfileSettings::fileName().endsWith("/vaultConfig.ini"));

    const bool online = edition == "LOCKVANEBRELLON";
    // The online area depends on the edition alone. Where it shows, the panel for a user who is
    // not logged in is the visible one; the logged panel stays hidden in all rows.
    QCOMPARE(qx::test::child<QWidget>(*window, "onlineWidget")->isVisible(), online);
    QCOMPARE(window->onlineNotLoggedPanel()->isVisible(), online);
    QVERIFY(!window->onlineLoggedPanel()->isVisible());

    QCOMPARE(qx::test::child<QPushButton>(*window, "addBtn")->text(), QString("T(QT_QJ_ADDFILE_TXT)"));
    QCOMPARE(qx::test::child<QPushButton>(*window, "addBtn")->toolTip(),
             QString("<html>T(QT_QJ_ADDFILE_TOOLTIP)</html>"));
    QCOMPARE(qx::test::child<QWidget>(*window, "fileListWidget")->toolTip(),
             QString("<html>T(QT_QJ_DRAG_DROP_TOOLTIP)</html>"));
    QVERIFY(window->fileList()->isVisible());
    // At least the designed widths, their sum kept.
    QVERIFY(window->fileList()->columnWidth(1) >= 190);
    // Whatever the second column gains, the first gives up: at the minimum of 190 for the second,
    // the first has 490, and at 210 it would have 470.
    QCOMPARE(window->fileList()->columnWidth(0) + window->fileList()->columnWidth(1), 680);
    QVERIFY(window->pathFinder()->parentWidget() == qx::test::child<QWidget>(*window, "pathFinderContainer"));
    QVERIFY(!window->sleepLoginWindow()->isVisible());
    // As a child of the main window the password window is deleted with it. It exists from
    // construction on, hidden until a toggle has to ask.
    QVERIFY(window->sleepLoginWindow()->parentWidget() == window.get());
    QVERIFY(!window->pleaseWait()->isVisible());

    QCOMPARE(window->isTutorialShown(), tutorial);
    if (tutorial) {
        QVERIFY(window->tutorialDialog() != nullptr);
        QVERIFY(window->tutorialDialog()->isVisible());
        // The box means "do not show again", so it has to start unticked whenever the dialog
        // appears.
        QVERIFY(!child<QCheckBox>(*window->tutorialDialog(), "notShowCheckBox")->isChecked());
    } else {
        // With the option off the dialog is not even created, so code that uses tutorialDialog()
        // has to expect a null pointer.
        QVERIFY(window->tutorialDialog() == nullptr);
    }
}

// The box decides the direction: if it is shown, the toggle hides both, whatever the main window's
// state; if it is hidden, both come up. "announced" lists the two arguments of each
// signal_showHide in the order of emission.
void LockvaneMainWindowTest::toggle_data()
{
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<bool>("boxShown");
    QTest::addColumn<bool>("windowAfter");
    QTest::addColumn<bool>("boxAfter");
    QTest::addColumn<QString>("announced");
    QTest::newRow("both shown") << true << true << false << false << "(false,true)";
    QTest::newRow("window hidden, box shown") << false << true << false << false << "(false,true)";
    // One of the two still being visible, a single announcement is expected here. With both hidden
    // the password comes in between, and the row below expects two.
    QTest::newRow("window shown, box hidden") << true << false << true << true << "(true,true)";
    QTest::newRow("both hidden, password typed")
        << false << false << true << true << "(true,true) (true,true)";
}

void LockvaneMainWindowTest::toggle()
{
    QFETCH(bool, windowShown);
    QFETCH(bool, boxShown);
    QFETCH(bool, windowAfter);
    QFETCH(bool, boxAfter);
    QFETCH(QString, announced);
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    // The states are set directly on the two widgets and not through a toggle, which could not
    // produce the mixed rows.
    window->setVisible(windowShown);
    window->vaultBox()->setVisible(boxShown);
    // Created after the states are arranged, so that only the announcements of the toggle under
    // test are recorded.
    QSignalSpy showHide(window.get(), &LockvaneMainWindow::signal_showHide);
    // The answer has to be ready before the signal is emitted: the checks follow the emit without
    // running the event loop, so the password exchange must be over when the emit returns. The
    // last row depends on it.
    WhileAsked asked(*window, [](qx::view::QxWindow* asking) { type(asking, kPassword); });
    // The box's close button runs the toggle.
    emit window->vaultBox()->signal_actionClosed();
    QCOMPARE(window->isVisible(), windowAfter);
    QCOMPARE(window->vaultBox()->isVisible(), boxAfter);
    QCOMPARE(sequence(showHide), announced);
    QVERIFY(!window->sleepLoginWindow()->isVisible());
}

// Every row starts with both hidden, so each sequence opens with the "(true,true)" of the attempt
// to show. A second "(true,true)" follows on success, while a question given up ends with
// "(false,false)".
void LockvaneMainWindowTest::reentry_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("announced");
    QTest::newRow("right") << "right" << true << "(true,true) (true,true)";
    QTest::newRow("wrong, then closed") << "wrong" << false << "(true,true) (false,false)";
    QTest::newRow("closed") << "closed" << false << "(true,true) (false,false)";
    // Toggling again while the password is asked counts as hiding: its "(false,true)" comes before
    // the "(false,false)" that ends the interrupted attempt.
    QTest::newRow("second toggle") << "toggle" << false << "(true,true) (false,true) (false,false)";
}

// Hides the vault with one toggle and asks for it back with a second, during which the lambda
// plays the user. The calls nest: in the "toggle" row slot_showHideLockvane() is entered again
// while its outer call still waits for the password.
void LockvaneMainWindowTest::reentry()
{
    QFETCH(QString, answer);
    QFETCH(bool, shown);
    QFETCH(QString, announced);
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    window->slot_showHideLockvane();
    QVERIFY(!window->isVisible() && !window->vaultBox()->isVisible());
    // Attached after the hiding toggle, whose own "(false,true)" would otherwise stand first in
    // every sequence.
    QSignalSpy showHide(window.get(), &LockvaneMainWindow::signal_showHide);
    // Filled in the lambda and checked at the end of the test, because the window is hidden by
    // then, and because a QVERIFY inside the lambda would leave the lambda and not the test.
    bool stayedAfterWrong = false;
    LockvaneMainWindow* w = window.get();
    WhileAsked asked(*window, [&](qx::view::QxWindow* asking) {
        if (answer == "right") {
            type(asking, kPassword);
        } else if (answer == "wrong") {
            type(asking, "wrong horse");
            // A wrong password has to leave the question open for another try. That is also why
            // this branch closes it by signal afterwards: otherwise the outer toggle would go on
            // waiting.
            stayedAfterWrong = asking->isVisible();
            emit asking->signal_windowClosed();
        } else if (answer == "closed") {
            asking->close();
        } else {
            w->slot_showHideLockvane();
        }
    });
    // Returns once the question has been answered or given up, so the final state can be checked
    // right away.
    window->slot_showHideLockvane();
    QCOMPARE(sequence(showHide), announced);
    QCOMPARE(window->isVisible(), shown);
    QCOMPARE(window->vaultBox()->isVisible(), shown);
    QVERIFY(!window->sleepLoginWindow()->isVisible());
    if (answer == "wrong")
        QVERIFY(stayedAfterWrong);
}

// Closing the window does what a toggle from "both shown" does: the box hides as well, with the
// same single announcement. Nothing is destroyed, and the window can still be examined afterwards.
void LockvaneMainWindowTest::theCloseButtonHidesTheVault()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    QSignalSpy showHide(window.get(), &LockvaneMainWindow::signal_showHide);
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    QVERIFY(!window->vaultBox()->isVisible());
    QCOMPARE(sequence(showHide), QString("(false,true)"));
}

// The window has to remember which of its children were open when it was hidden, and to drop from
// that memory one that ended in the meantime. The about window covers the first case, the
// please-wait the second.
void LockvaneMainWindowTest::childWindowsFollowTheWindow()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    emit window->vaultBox()->signal_actionAbout();
    QVERIFY(window->aboutWidget()->isVisible());
    // Emitted on the controller's behalf, so the window's own connection is tested without a real
    // operation having to run.
    emit window->mainController()->signal_showPleaseWait(qx::view::PleaseWaitSimple);
    QVERIFY(window->pleaseWait()->isVisible());
    // Double click on the box: the window alone hides, with its children.
    emit window->vaultBox()->signal_doubleClicked();
    QVERIFY(!window->isVisible());
    QVERIFY(window->vaultBox()->isVisible());
    QVERIFY(!window->aboutWidget()->isVisible());
    QVERIFY(!window->pleaseWait()->isVisible());
    // The please-wait ended meanwhile: it stays hidden.
    emit window->mainController()->signal_hidePleaseWait();
    // The second double click reverses the first. The about window returns because it was open at
    // the hiding; the please-wait was open too, but its end arrived while the window was hidden,
    // and it must not reappear with nothing left to close it.
    emit window->vaultBox()->signal_doubleClicked();
    QVERIFY(window->isVisible());
    QVERIFY(window->aboutWidget()->isVisible());
    QVERIFY(!window->pleaseWait()->isVisible());
}

// Unlike the double click on the box, the toggle hides the whole vault, so the way back leads
// through the password. The log window must go and return with it, and the tutorial returns for as
// long as the user has not opted out.
void LockvaneMainWindowTest::tutorialAndLogWindowFollowTheVault()
{
    profile_ = start();
    profile_->getOptionModel()->setShowTutorial(true);
    std::unique_ptr<LockvaneMainWindow> window = make();
    qx::view::TutorialDialog* tutorial = window->tutorialDialog();
    QVERIFY(tutorial->isVisible());
    window->openLogWidget();
    QVERIFY(window->logWindow()->isVisible());
    window->slot_showHideLockvane();
    QVERIFY(!window->logWindow()->isVisible());
    // Hidden by hand, so that its being visible later can come from nothing but the toggle that
    // shows the vault.
    tutorial->hide();
    WhileAsked asked(*window, [](qx::view::QxWindow* asking) { type(asking, kPassword); });
    window->slot_showHideLockvane();
    QVERIFY(window->isVisible());
    QVERIFY(tutorial->isVisible());
    QVERIFY(window->logWindow()->isVisible());
    // Once the user asked not to see it, it does not come back.
    child<QCheckBox>(*tutorial, "notShowCheckBox")->setChecked(true);
    // Ticking the box takes effect at once, without the dialog having to be closed first.
    QVERIFY(!window->isTutorialShown());
    tutorial->hide();
    window->slot_showHideLockvane();
    // Set up after the hiding toggle and right before the one that asks for the password.
    WhileAsked again(*window, [](qx::view::QxWindow* asking) { type(asking, kPassword); });
    window->slot_showHideLockvane();
    QVERIFY(window->isVisible());
    QVERIFY(!tutorial->isVisible());
}

void LockvaneMainWindowTest::onTop()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    VaultBox* box = window->vaultBox();
    const QString file = qx::core::ProfileSettings::fileName();
    // Covers both directions of the change and ends on true. That is not the starting value when
    // nothing is stored, so the second window below can have it from the first window's setting
    // alone.
    for (bool top : {true, false, true}) {
        emit box->signal_actionDisplayTop(top);
        QCOMPARE(window->isAlwaysOnTop(), top);
        QCOMPARE(bool(box->windowFlags() & Qt::WindowStaysOnTopHint), top);
        QCOMPARE(box->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        // Qt hides a visible widget when its window flags change, so the box has to be shown again
        // after each switch; without that it would vanish as the user ticks "on top".
        QVERIFY(box->isVisible());
        qx::core::ProfileSettings::resetForTesting();
        QCOMPARE(vaulttest::storedSetting(file, "alwaysOnTop"), QString(top ? "true" : "false"));
    }
    // A second window of the vault starts as the first left it.
    window.reset();
    std::unique_ptr<LockvaneMainWindow> second = make();
    QVERIFY(second->isAlwaysOnTop());
    QVERIFY(second->vaultBox()->windowFlags() & Qt::WindowStaysOnTopHint);
}

// "Paste" is offered in every menu and disabled when the clipboard holds no files. "Open" appears
// for files but not for folders, and empty space offers nothing that would need an entry.
void LockvaneMainWindowTest::contextMenu_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("filesInClipboard");
    QTest::addColumn<QStringList>("menu"); // empty: no menu
    const QString open = "T(QT_SYNC_MENU_FILE_OPEN)",
                  restore = "T(QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE)",
                  copy = "T(QT_SYNC_DIALOG_LOG_COPY)", paste = "T(QT_SYNC_MENU_PASTE)",
                  del = "T(QT_SYNC_MENU_EDIT_DELETE)";
    QTest::newRow("left press on a file") << "left letter.odt" << true << QStringList();
    QTest::newRow("right press on a folder")
        << "right Docs" << true << QStringList({restore, "-", copy, paste, "-", del});
    QTest::newRow("right press on a file")
        << "right letter.odt" << false << QStringList({open, restore, "-", copy, paste + " (off)", "-", del});
    QTest::newRow("right click on empty space, files copied") << "empty" << true << QStringList({paste});
    QTest::newRow("right click on empty space, nothing copied")
        << "empty" << false << QStringList({paste + " (off)"});
}

// Sends real mouse events to the list's viewport, since an item view receives its mouse input
// there and not on its frame. The recorded menu is then compared entry by entry, separators and
// disabled marks included.
void LockvaneMainWindowTest::contextMenu()
{
    QFETCH(QString, gesture);
    QFETCH(bool, filesInClipboard);
    QFETCH(QStringList, menu);
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    if (filesInClipboard)
        setClipboardUrls({QUrl::fromLocalFile("/home/anna/a.txt")});
    qx::view::LockvaneFileListWidget* list = window->fileList();
    QWidget* viewport = list->viewport();
    if (gesture == "empty") {
        // Five pixels above the lower edge, below the last row. The check that follows fails if
        // the rows ever reach that far, as the click would then test an entry's menu instead.
        const QPoint below(20, viewport->height() - 5);
        QVERIFY(!list->indexAt(below).isValid());
        QTest::mousePress(viewport, Qt::RightButton, {}, below);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, below);
    } else {
        // Everything after the first space is the name: "right letter.odt" gives "letter.odt".
        const QString name = gesture.section(' ', 1);
        const Qt::MouseButton button = gesture.startsWith("left") ? Qt::LeftButton : Qt::RightButton;
        QModelIndex row;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            if (list->model()->index(i, 0).data().toString() == name)
                row = list->model()->index(i, 0);
        QVERIFY2(row.isValid(), qPrintable(name));
        // visualRect() is in viewport coordinates, the same that the events below are sent in.
        const QPoint at = list->visualRect(row).center();
        QTest::mousePress(viewport, button, {}, at);
        QTest::mouseRelease(viewport, button, {}, at);
    }
    // Press and release are both sent, so a count of 1 also shows that the two together do not
    // open the menu twice.
    QCOMPARE(s_menus, menu.isEmpty() ? 0 : 1);
    QCOMPARE(s_menu, menu);
}

void LockvaneMainWindowTest::dropBoxEntries_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("1 add") << "add";
    QTest::newRow("2 paste") << "paste";
    QTest::newRow("3 hide the box") << "hideBox";
    QTest::newRow("4 show/hide the window") << "screen";
    QTest::newRow("6 manager") << "manager";
    QTest::newRow("7 about") << "about";
    QTest::newRow("8 update") << "update";
    QTest::newRow("9 help") << "help";
    QTest::newRow("10 tutorial") << "tutorial";
    QTest::newRow("11 exit") << "exit";
    QTest::newRow("a drop without URLs") << "badDrop";
}

// Each entry is started by the box's signal, as its menu would do, and judged by what it leaves:
// calls to the engine, visible windows and the main window's signals.
void LockvaneMainWindowTest::dropBoxEntries()
{
    QFETCH(QString, entry);
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    VaultBox* box = window->vaultBox();
    QSignalSpy closed(window.get(), &LockvaneMainWindow::signal_windowClosed);
    QSignalSpy showHide(window.get(), &LockvaneMainWindow::signal_showHide);
    QSignalSpy added(window.get(), &LockvaneMainWindow::signal_vaultBoxDropped);
    // Building the window may already have called the engine. Cleared here, the counts below
    // belong to the entry alone; the exit branch even relies on a total of 0.
    qx::fake::clearCalls();
    const auto called = [](const char* function) { return int(qx::fake::calls(function).size()); };
    if (entry == "add") {
        // Armed before the signal, because the file chooser is modal and the emit does not return
        // until it is closed.
        qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Rejected);
        emit box->signal_actionAddFiles();
        QVERIFY(answer.answered());
        QCOMPARE(answer.className(), QString("QFileDialog"));
        QCOMPARE(answer.windowTitle(), QString("T(PRODUCTNAME)"));
        // A cancelled choice adds nothing.
        QCOMPARE(added.count(), 1);
        // The drop signal is emitted for a cancelled choice as well, with an empty list; the
        // engine must not be called for it.
        QCOMPARE(added.at(0).at(0).value<QList<QUrl>>(), QList<QUrl>());
        QCOMPARE(called("qxBackup_SecureDroppedItems"), 0);
    } else if (entry == "paste") {
        emit box->signal_vaultBoxDropped({QUrl::fromLocalFile("/home/anna/a.txt")});
        QCOMPARE(called("qxBackup_SecureDroppedItems"), 1);
        QVERIFY(window->pleaseWait()->isVisible());
        QVERIFY(window->pleaseWait()->vaultStopButton()->isVisible());
        // Stop once per drop wait.
        QTest::mouseClick(window->pleaseWait()->vaultStopButton(), Qt::LeftButton);
        // The second click must not reach the engine again: the count below stays at 1 for one
        // wait, however often the user presses.
        QTest::mouseClick(window->pleaseWait()->vaultStopButton(), Qt::LeftButton);
        QCOMPARE(called("qxBackup_SecureStopDroppedItems"), 1);
    } else if (entry == "hideBox") {
        emit box->signal_actionHideBox();
        QVERIFY(!box->isVisible());
        QVERIFY(window->isVisible());
        // Hiding the box is announced although the main window stays open, whereas hiding the main
        // window alone, in the next branch, is not announced at all.
        QCOMPARE(sequence(showHide), QString("(false,true)"));
    } else if (entry == "screen") {
        emit box->signal_actionShowHideScreen();
        QVERIFY(!window->isVisible());
        QVERIFY(box->isVisible());
        QCOMPARE(sequence(showHide), QString());
    } else if (entry == "manager") {
        emit box->signal_actionManager(false);
        QCOMPARE(called("qxAPP_XstallSoftware"), 1);
    } else if (entry == "about") {
        emit box->signal_actionAbout();
        // A QPointer becomes null when its object is deleted, so it can prove later that the first
        // about window was destroyed and not merely hidden.
        QPointer<qx::view::AboutWidget> first = window->aboutWidget();
        QVERIFY(first->isVisible());
        QVERIFY(first->parentWidget() == window.get());
        // A second about replaces the first.
        QTest::mouseClick(qx::test::child<QPushButton>(*window, "aboutBtn"), Qt::LeftButton);
        QVERIFY(first.isNull());
        QVERIFY(window->aboutWidget()->isVisible());
    } else if (entry == "update") {
        emit box->signal_actionUpdate();
        const std::vector<qx::fake::Call> update = qx::fake::calls("qxAPP_CheckForUpdate");
        QCOMPARE(int(update.size()), 1);
        // Searched for among all the arguments, so the check does not depend on the position.
        QVERIFY(std::find(update[0].args.begin(), update[0].args.end(), L"MANUALUPDATE") !=
                update[0].args.end());
    } else if (entry == "help") {
        emit box->signal_actionFAQ();
        // The address is recorded for the test; init() emptied the list, so the one entry comes
        // from this signal.
        QCOMPARE(qx::test::openedUrls().size(), 1);
        QVERIFY(qx::test::openedUrls().at(0).scheme().startsWith("http"));
    } else if (entry == "tutorial") {
        emit box->signal_actionOpenTutorial();
        QVERIFY(window->tutorialDialog()->isVisible());
        QVERIFY(window->tutorialDialog()->parentWidget() == window.get());
    } else if (entry == "exit") {
        emit box->signal_actionQuit();
        // Exit is announced and nothing more: both windows stay, no hiding is signalled and the
        // engine is not called. Ending the program is left to whoever receives
        // signal_windowClosed.
        QCOMPARE(closed.count(), 1);
        QVERIFY(window->isVisible() && box->isVisible());
        QCOMPARE(showHide.count(), 0);
        QCOMPARE(int(qx::fake::calls().size()), 0);
    } else if (entry == "badDrop") {
        emit box->signal_urlErrorDropped();
        // Found through the main window, so the message has to be its child; the bad drop must
        // produce this text and no call to the engine.
        qx::view::MessageDialog* message = window->findChild<qx::view::MessageDialog*>();
        QVERIFY(message != nullptr);
        QVERIFY(message->isVisible());
        QVERIFY(message->label()->text().contains("T(QT_QJ_DRAG_IN_ERROR_URL_NOT_FOUND)"));
        QCOMPARE(called("qxBackup_SecureDroppedItems"), 0);
    }
    // Of all the entries, exit alone may announce the window as closed.
    if (entry != "exit")
        QCOMPARE(closed.count(), 0);
}

// The list read again while an add runs (the end of the one before, a
// folder opened) leaves the add's pop-up with its Stop button; without an
// add the listing's own wait comes and goes.
void LockvaneMainWindowTest::anAddsWaitStaysThroughAListing()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    qx::view::PleaseWaitLockvane* wait = window->pleaseWait();
    // The controller's own list model. Its two please-wait signals are emitted by hand below,
    // standing for a listing that starts and ends while the add is still running.
    const QSharedPointer<qx::model::FileListModelLockvane> list = window->mainController()->getFileListModel();
    emit window->vaultBox()->signal_vaultBoxDropped({QUrl::fromLocalFile("/home/anna/a.txt")});
    QVERIFY(wait->isVisible() && wait->vaultStopButton()->isVisible());
    emit list->signal_showPleaseWait();
    QVERIFY(wait->vaultStopButton()->isVisible());
    // The end of the listing closes its own wait and not the add's. Were the wait hidden here, the
    // user would lose the Stop button with the add still running.
    emit list->signal_hidePleaseWait();
    QVERIFY(wait->isVisible() && wait->vaultStopButton()->isVisible());
    // The add's end hides it.
    answerEvents(L"<events><event type=\"sync_begin\"/><event type=\"sync_item\"><id>/A.TXT/</id>"
                 L"<status>BACKEDUP</status><uri>/home/anna/a.txt</uri></event>"
                 L"<event type=\"sync_end\"><status>COMPLETE</status></event></events>");
    QVERIFY(!wait->isVisible());
    // The same pair of signals as before, now with no add running: the wait appears without the
    // Stop button, since there is nothing to stop, and the listing's end hides it.
    emit list->signal_showPleaseWait();
    QVERIFY(wait->isVisible() && !wait->vaultStopButton()->isVisible());
    emit list->signal_hidePleaseWait();
    QVERIFY(!wait->isVisible());
}

// While an add runs, drops and pastes onto the drop box and the list are
// held for after it; every other input to the program's windows is refused
// as under a modal wait, save the wait's own Stop button; once the add
// ended, the commands answer again.
void LockvaneMainWindowTest::anAddsWaitTakesDropsAndPastesOnly()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    qx::view::PleaseWaitLockvane* wait = window->pleaseWait();
    qx::controller::MainControllerLockvane* items = window->mainController();
    VaultBox* box = window->vaultBox();
    qx::view::LockvaneFileListWidget* list = window->fileList();
    const auto called = [](const char* function) { return int(qx::fake::calls(function).size()); };
    // The tutorial, which tells of drops, lets them through.
    QVERIFY(window->tutorialDialog() != nullptr && window->tutorialDialog()->isVisible());
    // The first drop finds no add running and goes straight to the engine. It starts the wait that
    // everything below runs against.
    QVERIFY(qx::test::platformDrop(box, {QUrl::fromLocalFile("/home/anna/a.txt")}));
    QVERIFY(items->isAdding());
    QVERIFY(wait->isVisible());
    // Qt refuses drops on windows blocked by a modal one, so this wait cannot be
    // application-modal. The input that must not pass is refused by other means, for as long as
    // isGateOpen() is true.
    QCOMPARE(wait->windowModality(), Qt::NonModal);
    QVERIFY(wait->isGateOpen());

    QVERIFY(qx::test::platformDrop(box, {QUrl::fromLocalFile("/home/anna/b.txt")}));
    QVERIFY(qx::test::platformDrop(list->viewport(), {QUrl::fromLocalFile("/home/anna/c.txt")}));
    setClipboardUrls({QUrl::fromLocalFile("/home/anna/d.txt")});
    list->setFocus();
    qx::test::platformKey(list, Qt::Key_V, Qt::ControlModifier);
    qx::test::platformKey(box, Qt::Key_V, Qt::ControlModifier);
    // Four held: b.txt dropped on the box, c.txt on the list, and d.txt pasted once into each.
    // Equal files are not merged. The engine has still seen one call, the one for a.txt.
    QCOMPARE(items->heldAdds(), 4);
    QCOMPARE(called("qxBackup_SecureDroppedItems"), 1);

    // Refused: a click on the about button, on the tutorial's add button, a
    // double click on the drop box, the window system's close request.
    qx::test::ModalAnswer chooser = qx::test::autoAnswerNextModal(QDialog::Rejected);
    qx::test::platformClick(child<QPushButton>(*window, "aboutBtn"));
    QVERIFY(window->aboutWidget() == nullptr);
    qx::test::platformClick(child<QPushButton>(*window->tutorialDialog(), "addfilesButton"));
    // Had the click come through, a file chooser would have opened. The armed answer would have
    // closed it, so the test fails here rather than hanging in a modal dialog.
    QVERIFY2(!chooser.answered(), qPrintable(chooser.className()));
    // When no add runs, this hides the main window, as childWindowsFollowTheWindow() shows.
    qx::test::platformDoubleClick(box);
    QVERIFY(window->isVisible());
    // Delivered the way the platform does it and not by calling close(), so the request passes the
    // same filtering as a user's. Synchronous delivery means it has been handled before the next
    // check.
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window->windowHandle());
    QVERIFY(window->isVisible());
    QVERIFY(box->isVisible());
    QCOMPARE(items->heldAdds(), 4);

    // The wait's own Stop answers: the add stops, the held ones are dropped.
    qx::test::platformClick(wait->vaultStopButton());
    QCOMPARE(called("qxBackup_SecureStopDroppedItems"), 1);
    // The held adds go at the moment of the click, before the engine has reported the end of the
    // running one.
    QCOMPARE(items->heldAdds(), 0);
    answerEvents(L"<events><event type=\"sync_begin\"/>"
                 L"<event type=\"sync_end\"><status>INTERRUPTED</status></event></events>");
    QVERIFY(!items->isAdding());
    QVERIFY(!wait->isVisible());
    QVERIFY(!wait->isGateOpen());
    // Still the one call from the start: the end of a stopped add must not send what had been
    // held.
    QCOMPARE(called("qxBackup_SecureDroppedItems"), 1);
    // The click refused earlier now opens the about window, so the block ended together with the
    // wait.
    qx::test::platformClick(child<QPushButton>(*window, "aboutBtn"));
    QVERIFY(window->aboutWidget() != nullptr);
}

// A wait that is no add's stays application-modal: a drop on the list is
// refused, by Qt, while it shows; a wait that turns into an add's, and back,
// takes the modality of its kind.
void LockvaneMainWindowTest::otherWaitsStayModal()
{
    profile_ = start();
    std::unique_ptr<LockvaneMainWindow> window = make();
    qx::view::PleaseWaitLockvane* wait = window->pleaseWait();
    const QSharedPointer<qx::model::FileListModelLockvane> model = window->mainController()->getFileListModel();
    emit model->signal_showPleaseWait();
    QVERIFY(wait->isVisible());
    QCOMPARE(wait->windowModality(), Qt::ApplicationModal);
    QVERIFY(!wait->isGateOpen());
    // False here means the drop was not accepted, where the same call during an add succeeds.
    // Nothing is held for later either: the engine is not called.
    QVERIFY(!qx::test::platformDrop(window->fileList()->viewport(), {QUrl::fromLocalFile("/home/anna/b.txt")}));
    QCOMPARE(int(qx::fake::calls("qxBackup_SecureDroppedItems").size()), 0);

    // The wait is switched while it is showing. Qt applies a new modality to a visible window only
    // after it is hidden and shown again, so visibility is checked together with modality and gate
    // after each switch.
    wait->showPleaseWait(true, qx::view::PleaseWaitDrop);
    QVERIFY(wait->isVisible());
    QCOMPARE(wait->windowModality(), Qt::NonModal);
    QVERIFY(wait->isGateOpen());
    wait->showPleaseWait(true, qx::view::PleaseWaitSimple);
    QVERIFY(wait->isVisible());
    QCOMPARE(wait->windowModality(), Qt::ApplicationModal);
    QVERIFY(!wait->isGateOpen());
    emit model->signal_hidePleaseWait();
    QVERIFY(!wait->isVisible());
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in a source file
// and not in a header.
QX_TEST_CLASS(LockvaneMainWindowTest)
#include "LockvaneMainWindowTest.moc"
