/*
 * Builds the vault's main window over a scripted profile and folder listing, together with the
 * dialogs that belong to it. Most functions return the live widget, but the context menu and the
 * running add involve two windows at once, so they are grabbed from the screen into a static image
 * and returned as a frameless label. Those grabs are made by callbacks installed just before the
 * action and removed right after it, so that later samples run without them. vaultProfile() has to
 * come before the main window, because it sets the current vault.
 */
#include "VaultMainSample.h"

#include "VaultPagesSample.h"
#include "branding/BrandingSingleton.h"
#include "controller/MainControllerLockvane.h"
#include "controller/OnlineBackupController.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/VaultAddModel.h"
#include "vault/VaultListFixtures.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/QxWindow.h"
#include "view/vault/ClashQuestion.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/LockvaneMainWindow.h"
#include "view/vault/PleaseWaitLockvane.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/VaultBox.h"

#include <QApplication>
#include <QDomElement>
#include <QImage>
#include <QPixmap>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace screenshots {

namespace {

using namespace vaultlist;

// Keep "passport.jpg" in this list: vaultContextMenu() finds its row by that name.
const QStringList kFiles = {"Receipts",           "Scans",        "bank statement 2026-03.pdf",
                            "car insurance.pdf",  "passport.jpg", "recovery codes.txt",
                            "tax return 2025.pdf"};

// Makes an encrypted vault the current one in the shared login profile model, replacing the one of
// an earlier sample.
void vaultProfile(bool local)
{
    vaultEditionLook();
    if (local) {
        qx::branding::BrandingSingleton::init("LOCKVANEBRELLONLOCAL",
                                              "/Applications/Morvane/MorvaneBackup.app");
        // The style sheet is taken from the branding in force, so it must be fetched again after
        // the second init().
        qApp->setStyleSheet(qx::branding::BrandingSingleton::getBranding()->getStyleSheet());
    }
    scriptDevice();
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName(kVault);
    // Switched off before the profile is handed over, so that the main window finds the tutorial
    // already declined.
    vault->getOptionModel()->setShowTutorial(false);
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(vault);
}

// The vault folder is read even when `files` is empty, which gives the window an empty listing
// rather than none. The caller owns the window.
qx::view::LockvaneMainWindow* mainWindow(const QStringList& files)
{
    auto* window = new qx::view::LockvaneMainWindow(false);
    // The drop box stands beside the window; not in the picture.
    window->vaultBox()->hide();
    readFolder(QString(), {kVault});
    readFolder(kVault, files);
    return window;
}

// An image, not a pixmap: it may exist before and after the application.
QImage s_menuShot;

// Stands in for the window's own way of running its menu. It can return nothing to its caller, so
// the picture is left in s_menuShot.
void photographMenu(QMenu* menu)
{
    // popup() returns at once, where exec() would block until the menu closes and leave no moment
    // to take the picture.
    menu->popup(QPoint(360, 250));
    QTest::qWaitForWindowExposed(menu);
    QTest::qWait(300);
    // Starts at the screen's corner, where the caller has moved the window, and has the size of
    // the label that shows it, so nothing is scaled.
    const QRect area(0, 0, 950, 530);
    s_menuShot = QGuiApplication::primaryScreen()
                     ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                     .toImage();
    menu->close();
}

// The screen where the main window stands, taken once, when the first
// "sync_item" has been handled.
QImage s_addShot;

// Sees each dispatched event while it is installed. A "sync_begin" passes without a picture, the
// first "sync_item" takes one, and later items are ignored because the image is no longer null.
void photographAtFirstItem(const QDomElement& event, qx::core::lastRequestType_t)
{
    if (!s_addShot.isNull() || event.attribute("type") != "sync_item")
        return;
    s_addShot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 950, 530).toImage();
}

} // namespace

QWidget* vaultMain(VaultMain state)
{
    vaultProfile(state == VaultMain::Listed);
    qx::view::LockvaneMainWindow* window = mainWindow(state == VaultMain::Empty ? QStringList() : kFiles);
    // Emitted on the controller's behalf after the window is built, since a signal reaches only
    // receivers already connected.
    if (state == VaultMain::Logged)
        emit qx::controller::OnlineBackupController::getInstance()->signal_switchOnlineState(
            true, qx::online::onlineError_t(0));
    return window;
}

QWidget* vaultReentryWindow()
{
    vaultProfile(false);
    qx::model::ModelLazyFactory::getLoginProfileModel()->passwordVerifier().set("Tr4vel!2024");
    qx::view::QxWindow* window = qx::view::LockvaneMainWindow::makeSleepLoginWindow(nullptr);
    // Not modal, so that the returned window does not block the others of the same run.
    window->setModal(false);
    return window;
}

QWidget* vaultTutorial()
{
    vaultEditionLook();
    auto* dialog = new qx::view::TutorialDialog(false);
    dialog->slot_localize();
    dialog->setModal(false);
    return dialog;
}

QWidget* vaultPleaseWaitStop()
{
    vaultEditionLook();
    auto* wait = new qx::view::PleaseWaitLockvane;
    wait->showPleaseWait(true, qx::view::PleaseWaitDrop);
    // Qt applies a new modality only when a window is next shown, so the pop-up is hidden before
    // the change.
    wait->hide();
    wait->setWindowModality(Qt::NonModal);
    return wait;
}

QWidget* vaultContextMenu()
{
    vaultProfile(false);
    // The window lives only as long as this function; the returned label keeps its own copy of the
    // picture.
    std::unique_ptr<qx::view::LockvaneMainWindow> window(mainWindow(kFiles));
    window->move(0, 0);
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    QTest::qWait(200);
    qx::view::LockvaneFileListWidget* list = window->fileList();
    QModelIndex file;
    // The row is looked up by its text, so the sample does not depend on how the list sorts.
    for (int i = 0; i < list->model()->rowCount(); ++i)
        if (list->model()->index(i, 0).data().toString() == "passport.jpg")
            file = list->model()->index(i, 0);
    // The runner is static and thus shared by all main windows. It must be in place before the
    // click and is reset right after it.
    qx::view::LockvaneMainWindow::setMenuRunnerForTesting(&photographMenu);
    const QPoint at = list->visualRect(file).center();
    // visualRect() answers in viewport coordinates, so the events go to the viewport and not to
    // the list itself.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    qx::view::LockvaneMainWindow::setMenuRunnerForTesting(nullptr);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(s_menuShot));
    picture->setFixedSize(950, 530);
    picture->setWindowFlags(Qt::FramelessWindowHint);
    return picture;
}

QWidget* vaultAddInProgress()
{
    vaultProfile(false);
    std::unique_ptr<qx::view::LockvaneMainWindow> window(mainWindow(kFiles));
    window->move(0, 0);
    window->show();
    QTest::qWaitForWindowExposed(window.get());
    QTest::qWait(200);
    // Two documents dropped on the list: the pop-up with its Stop button
    // comes with the add's request.
    const QString documents = "/home/anna/Documents/";
    window->fileList()->slot_vaultBoxDropped({QUrl::fromLocalFile(documents + "tax return 2026.pdf"),
                                              QUrl::fromLocalFile(documents + "passport scan.pdf")});
    QTest::qWaitForWindowExposed(window->pleaseWait());
    QTest::qWait(200);
    // Without this reset, a picture from an earlier call would make photographAtFirstItem() skip
    // the new one.
    s_addShot = QImage();
    qx::core::BackupActionController::watchDispatchForTesting(&photographAtFirstItem);
    // The window and its pop-up are both on screen by now, and the picture is taken while these
    // events are handed out, before the watcher is removed.
    deliver({"<event type=\"sync_begin\"/>",
             "<event type=\"sync_item\"><id>/TAX RETURN 2026.PDF/</id><status>BACKINGUP</status><uri>" + documents +
                 "tax return 2026.pdf</uri></event>"});
    qx::core::BackupActionController::watchDispatchForTesting(nullptr);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap::fromImage(s_addShot));
    picture->setFixedSize(950, 530);
    picture->setWindowFlags(Qt::FramelessWindowHint);
    return picture;
}

QWidget* vaultAddMessage(VaultAddEnd which)
{
    vaultEditionLook();
    qx::model::VaultAddModel::End end;
    // The default for both ReadOnly and PartlyFailed. ReadOnly is told apart by its cause, and
    // only NoSpace changes the code.
    end.code = qx::model::VaultAddModel::kFailed;
    if (which == VaultAddEnd::NoSpace) {
        // A folder stored in part, a film and a file never reached.
        end.code = qx::model::VaultAddModel::kNoSpace;
        // The folder's name is put into the translated text at "%1", so this entry says more than
        // a bare name while sharing the list with the two plain ones.
        end.notAdded = QStringList{
            qx::core::AppActionController::translate("QT_QJ_ADD_PARTLY_ADDED").replace("%1", "photos 2025"),
            "holiday 2025.mp4", "tax return 2026.pdf"};
    } else if (which == VaultAddEnd::ReadOnly) {
        end.cause = qx::model::VaultAddModel::ReadOnlyCause;
        end.notAdded = QStringList{"letter to Anna.odt", "photos 2025"};
    } else {
        end.notAdded = QStringList{"locked.pdf", "holiday.mp4", "scan 03.pdf", "scan 04.pdf"};
    }
    return qx::controller::MainControllerLockvane::makeAddEndMessage(end.code,
                                                                     qx::model::VaultAddModel::detailOf(end));
}

QWidget* vaultRestoreErrors()
{
    vaultEditionLook();
    using qx::controller::MainControllerLockvane;
    // The causes are flags joined with |, so one report can carry both.
    return MainControllerLockvane::makeRestoreEndMessage(
        {"holiday 2025.mp4", "photos 2025/beach/IMG_0412.jpg", "photos 2025/beach/IMG_0413.jpg",
         "photos 2025/notes.txt"},
        MainControllerLockvane::NoSpaceCause | MainControllerLockvane::OtherKindCause);
}

QWidget* vaultClashQuestion(VaultClash which)
{
    vaultEditionLook();
    using qx::controller::MainControllerLockvane;
    // AddFolder leaves the switch for the return below it, which also gives the function a result
    // for a value outside the enum.
    switch (which) {
    case VaultClash::RestoreMany:
        return MainControllerLockvane::makeRestoreClashQuestion(
            {"Tax return 2025.ods", "photos 2025/beach/IMG_0412.jpg", "photos 2025/beach/IMG_0413.jpg",
             "photos 2025/family dinner at grandmother's house (long name).jpg", "photos 2025/notes.txt",
             "photos 2025/portraits/Anna.jpg", "photos 2025/portraits/Paul.jpg"});
    case VaultClash::RestoreOne:
        return MainControllerLockvane::makeRestoreClashQuestion({"letters/letter to Anna.odt"});
    case VaultClash::AddFile:
        // The last argument is the free name offered. For a file the number goes before the
        // extension, "notes (2).txt"; for a folder it goes at the end, "photos 2025 (2)".
        return MainControllerLockvane::makeAddClashQuestion("notes.txt", false, "notes (2).txt");
    case VaultClash::AddFolder:
        break;
    }
    return MainControllerLockvane::makeAddClashQuestion("photos 2025", true, "photos 2025 (2)");
}

} // namespace screenshots
