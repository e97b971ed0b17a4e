/*
 * Builds the vault window from its parts, connects them, and answers their signals with short
 * slots. The constructor's order matters: profile, drop box, item controller, list, please-wait
 * pop-up and re-entry window are each made before later steps use them, and the item controller
 * starts last among the wired parts. Content dropped on the list goes to the item controller,
 * whose progress signals return to the please-wait slots here. Hiding the window records which
 * child windows were open and showing it replays that record, while one flag decides whether an
 * add or a folder listing owns the please-wait pop-up.
 */
#include "view/vault/LockvaneMainWindow.h"

#include "branding/BrandingSingleton.h"
#include "controller/MainControllerLockvane.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/ProfileSettings.h"
#include "core/Screens.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/FileListModelLockvane.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "ui_LockvaneMainWindow.h"
#include "view/frame/QxWindow.h"
#include "view/login/AboutWidget.h"
#include "view/login/MarketingCampaign.h"
#include "view/online/LockvaneOnlineDialog.h"
#include "view/online/MainWindowOnlineLogged.h"
#include "view/online/MainWindowOnlineNotLogged.h"
#include "view/online/ProxySettingsWidget.h"
#include "view/settings/AdvancedOptionsWidgetWindow.h"
#include "view/tray/ActionFactory.h"
#include "view/tray/SyncLogDialog.h"
#include "view/vault/LockvaneFileListWidget.h"
#include "view/vault/LockvaneLoginWidget.h"
#include "view/vault/PathFinder.h"
#include "view/vault/PleaseWaitLockvane.h"
#include "view/vault/TutorialDialog.h"
#include "view/vault/VaultBox.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// Shared by every window in the process, so a test that sets it must set it back to null for menus
// to open normally again.
LockvaneMainWindow::MenuRunner s_menuRunner = nullptr;

// The key is read as Latin-1, so callers pass plain catalogue keys here, not text meant for
// display.
QString tr_(const char* key)
{
    return AppActionController::translate(QString::fromLatin1(key));
}

} // namespace

void LockvaneMainWindow::setMenuRunnerForTesting(MenuRunner runner)
{
    s_menuRunner = runner;
}

LockvaneMainWindow::LockvaneMainWindow(bool)
    : QMainWindow(nullptr), ui_(new Ui::LockvaneMainWindow), alwaysOnTop_(false),
      onlineDialogWasVisible_(false), pleaseWaitWasVisible_(false), marketingWasVisible_(false),
      aboutWasVisible_(false), onlineSupported_(false), showTutorial_(false), vaultBoxWasVisible_(false)
{
    // Queued connections and QVariant can carry these types only once they are registered. The
    // second one is registered under its fully qualified name because the slots in the header
    // spell the type that way, and Qt matches argument types by name.
    qRegisterMetaType<QDomElement>();
    qRegisterMetaType<PleaseWaitActionType>("qx::view::PleaseWaitActionType");
    qRegisterMetaType<core::lastRequestType_t>();

    ui_->setupUi(this);
    setWindowTitle(tr_("PRODUCTNAME"));
    // Has to follow setupUi, since the centring uses the window's width and height, which the form
    // sets.
    centerScreen();

    // The process-wide controllers and the open vault's profile.
    onlineBackupController_ = controller::OnlineBackupController::getInstance();
    if (!onlineBackupController_.isNull())
        onlineBackupController_->setAdvancedSetting(true);
    backupActionController_ = core::BackupActionController::getInstance();
    const QSharedPointer<model::LoginProfileModel> login = model::ModelLazyFactory::getLoginProfileModel();
    // The dynamic cast gives null for a profile of another kind, so a missing login and a wrong
    // profile both end in the fallback below. Later code uses profileModel_ without a null check
    // and relies on that fallback.
    if (!login.isNull())
        profileModel_ = qSharedPointerDynamicCast<model::BackupProfileModel>(login->getProfile());
    if (profileModel_.isNull()) {
        // Only a vault profile is ever opened here; an empty one keeps the
        // window usable rather than crashing on a wrong kind.
        qWarning("LockvaneMainWindow: the login profile is not a vault profile");
        profileModel_.reset(new model::BackupProfileModel);
    }

    // The drop box, with the stored on-top setting applied (and stored again).
    alwaysOnTop_ = core::ProfileSettings::isAlwaysOnTop();
    vaultBox_.reset(new VaultBox(alwaysOnTop_, true, true, nullptr));
    vaultBox_->setWindowTitle(tr_("PRODUCTNAME"));
    vaultBox_->show();
    // Called directly, as the box's menu signal is not connected yet. The slot uses vaultBox_
    // unchecked, so the box must already exist.
    slot_actionDisplayTop(alwaysOnTop_);

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    onlineSupported_ = !edition.isNull() && edition->isOnlineSupported();
    // Runs this class's own override, which may raise the box, so it comes after the box is made.
    // The remembered child flags are all still false, so no child window is opened by it.
    setVisible(true);

    // The drop box's menu and the two buttons.
    VaultBox* box = vaultBox_.data();
    connect(box, &VaultBox::signal_actionAddFiles, this, &LockvaneMainWindow::slot_actionAddFiles);
    connect(box, &VaultBox::signal_actionHideBox, this, &LockvaneMainWindow::slot_actionShowHideBox);
    connect(box, &VaultBox::signal_actionShowHideScreen, this,
            &LockvaneMainWindow::slot_actionShowHideScreen);
    connect(box, &VaultBox::signal_actionDisplayTop, this, &LockvaneMainWindow::slot_actionDisplayTop);
    connect(box, &VaultBox::signal_actionAbout, this, &LockvaneMainWindow::slot_actionAbout);
    connect(box, &VaultBox::signal_actionUpdate, this, &LockvaneMainWindow::slot_actionUpdate);
    connect(box, &VaultBox::signal_actionFAQ, this, &LockvaneMainWindow::slot_actionFAQ);
    connect(box, &VaultBox::signal_actionClosed, this, &LockvaneMainWindow::slot_showHideLockvane);
    // Signal to signal: the window does not quit by itself, it only passes the wish on to whoever
    // listens to signal_windowClosed.
    connect(box, &VaultBox::signal_actionQuit, this, &LockvaneMainWindow::signal_windowClosed);
    connect(box, &VaultBox::signal_doubleClicked, this, &LockvaneMainWindow::slot_actionShowHideScreen);
    connect(box, &VaultBox::signal_actionOpenTutorial, this, &LockvaneMainWindow::slot_actionTutorial);
    connect(ui_->addBtn, &QPushButton::clicked, this, &LockvaneMainWindow::slot_actionAddFiles);
    connect(ui_->aboutBtn, &QPushButton::clicked, this, &LockvaneMainWindow::slot_actionAbout);

    // The item controller.
    mainController_.reset(new controller::MainControllerLockvane(profileModel_));
    controller::MainControllerLockvane* items = mainController_.data();
    connect(items, &controller::MainControllerLockvane::signal_disableSysTray, this,
            &LockvaneMainWindow::signal_disableSysTray);
    connect(items, &controller::MainControllerLockvane::signal_enableSysTray, this,
            &LockvaneMainWindow::signal_enableSysTray);
    connect(items, &controller::MainControllerLockvane::signal_reactiveUpdate, this,
            &LockvaneMainWindow::slot_reactiveUpdate);
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    if (!services.isNull())
        connect(services.data(), &AppActionController::signal_applicationInstallerEnd, this,
                &LockvaneMainWindow::slot_ManagerInstallEnded);
    // Goes straight from the box to the item controller without a slot of the window, so it can be
    // connected only now that the controller exists.
    connect(box, &VaultBox::signal_actionManager, items,
            &controller::MainControllerLockvane::slot_actionManager);

    // The online band.
    onlineNotLoggedPanel_.reset(new MainWindowOnlineNotLogged(nullptr));
    onlineLoggedPanel_.reset(new MainWindowOnlineLogged(profileModel_, nullptr));
    connect(onlineLoggedPanel_.data(), &MainWindowOnlineLogged::signal_ItemsDropped, this,
            &LockvaneMainWindow::slot_dropFileOnline);
    slot_changeOnlineState(false, online::onlineError_t(0));

    // The path bar and the list.
    const QSharedPointer<model::FileListModelLockvane> model = items->getFileListModel();
    pathFinder_ = new widget::PathFinder(model->getCurrentDirectory(), ui_->pathFinderContainer);
    ui_->pathFinderContainer->layout()->addWidget(pathFinder_);
    // Made without a parent; adding it to the container's layout two steps below gives it one.
    // From then on Qt's parent owns the list, and the QPointer member only watches it.
    fileListWidget_ = new LockvaneFileListWidget(model, nullptr);
    model->setParentWindows(this);
    ui_->fileListWidget->layout()->addWidget(fileListWidget_);
    // The date column takes what a whole date needs in the list's font
    // (190 pixels at the designed one), the name column gives it back.
    fileListWidget_->ensurePolished();
    // The list was polished first so that the style sheet's font is the one measured. If the
    // sample text is 200 pixels wide, the date column gets 216 and the name column 490 - 26 = 464,
    // which keeps the sum at 680. From a date width of 380 on, the name column stays at its
    // minimum of 300 and the sum grows instead.
    const int dateWidth = qMax(
        190,
        fileListWidget_->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 - 00:00:00 pm")) + 16);
    fileListWidget_->setColumnWidth(0, qMax(300, 490 - (dateWidth - 190)));
    fileListWidget_->setColumnWidth(1, dateWidth);

    // Content into the vault, folders, please-wait of the list, paste and delete.
    LockvaneFileListWidget* list = fileListWidget_.data();
    model::FileListModelLockvane* listModel = model.data();
    connect(list, &LockvaneFileListWidget::signal_droppedItem, items,
            &controller::MainControllerLockvane::slot_addFilesToVault);
    connect(items, &controller::MainControllerLockvane::signal_dropCompleted, box,
            &VaultBox::slot_dropCompleted);
    // Drops on the box, and those announced by this window's own signal_vaultBoxDropped, are
    // handed to the list widget rather than to the item controller, so both enter by the same
    // slot.
    connect(box, &VaultBox::signal_vaultBoxDropped, list, &LockvaneFileListWidget::slot_vaultBoxDropped);
    connect(this, &LockvaneMainWindow::signal_vaultBoxDropped, list,
            &LockvaneFileListWidget::slot_vaultBoxDropped);
    connect(box, &VaultBox::signal_urlErrorDropped, this, &LockvaneMainWindow::slot_urlErrorDropped);
    connect(list, &LockvaneFileListWidget::signal_urlErrorDropped, this,
            &LockvaneMainWindow::slot_urlErrorDropped);
    connect(pathFinder_.data(), &widget::PathFinder::signal_folderSelected, items,
            &controller::MainControllerLockvane::slot_getSelectedFolder);
    // One directory change has two receivers: the path bar rebuilds its path and the list resets
    // itself. Dropping either connection would leave that part showing the former folder.
    connect(listModel, &model::FileListModelLockvane::signal_currentDirChanged, pathFinder_.data(),
            &widget::PathFinder::slot_buildPath);
    connect(listModel, &model::FileListModelLockvane::signal_currentDirChanged, list,
            &LockvaneFileListWidget::slot_reset);
    // The list model's waits use their own pair of slots, which respect a running add. The item
    // controller's waits, connected further down, go to the unconditional pair.
    connect(listModel, &model::FileListModelLockvane::signal_showPleaseWait, this,
            &LockvaneMainWindow::slot_showSimplePleaseWait);
    connect(listModel, &model::FileListModelLockvane::signal_hidePleaseWait, this,
            &LockvaneMainWindow::slot_hideListingWait);
    connect(items, &controller::MainControllerLockvane::signal_paste, list,
            &LockvaneFileListWidget::slot_pasteFromClipboard);
    connect(items, &controller::MainControllerLockvane::signal_pasteInternal, list,
            &LockvaneFileListWidget::slot_pasteFromInternal);
    connect(list, &LockvaneFileListWidget::signal_delete, items,
            &controller::MainControllerLockvane::slot_actionDelete);

    // Without online support the whole band goes, not just the panel in it. The logged-in panel
    // starts hidden in both cases.
    if (onlineSupported_) {
        onlineNotLoggedPanel_->show();
    } else {
        onlineNotLoggedPanel_->hide();
        ui_->onlineWidget->hide();
    }
    onlineLoggedPanel_->hide();

    if (!onlineBackupController_.isNull()) {
        controller::OnlineBackupController* online = onlineBackupController_.data();
        connect(online, &controller::OnlineBackupController::signal_switchOnlineState, this,
                &LockvaneMainWindow::slot_changeOnlineState);
    }
    connect(onlineNotLoggedPanel_.data(), &MainWindowOnlineNotLogged::signal_displayOnlinePopup, this,
            &LockvaneMainWindow::slot_openOnlineDialog);
    connect(onlineLoggedPanel_.data(), &MainWindowOnlineLogged::signal_openAdvancedSettings, this,
            &LockvaneMainWindow::slot_openAdvancedSettings);
    if (!onlineBackupController_.isNull()) {
        controller::OnlineBackupController* online = onlineBackupController_.data();
        connect(online, &controller::OnlineBackupController::signal_slaDialogShown, this,
                &LockvaneMainWindow::slot_closeTutorial);
        connect(online, &controller::OnlineBackupController::signal_slaAccepted, this,
                &LockvaneMainWindow::slot_relogCurrentUser);
    }
    connect(onlineLoggedPanel_.data(), &MainWindowOnlineLogged::signal_openRestore, this,
            &LockvaneMainWindow::slot_openRestore);
    // A drop there without URLs gets the same warning as on the list.
    connect(onlineLoggedPanel_.data(), &MainWindowOnlineLogged::signal_urlErrorDropped, this,
            &LockvaneMainWindow::slot_urlErrorDropped);

    // The please-wait pop-up and the rest of the list's and controllers' wiring.
    pleaseWait_.reset(new PleaseWaitLockvane);
    // During an add, what is dropped or pasted there is held for after it.
    pleaseWait_->setDropTargets({list, box});
    connect(pleaseWait_.data(), &PleaseWaitLockvane::signal_stopButtonClicked, this,
            &LockvaneMainWindow::slot_stopButtonClicked);
    connect(items, &controller::MainControllerLockvane::signal_showPleaseWait, this,
            &LockvaneMainWindow::slot_showPleaseWait);
    connect(items, &controller::MainControllerLockvane::signal_hidePleaseWait, this,
            &LockvaneMainWindow::slot_hidePleaseWait);
    connect(items, &controller::MainControllerLockvane::signal_editPleaseWaitRemainingFiles, this,
            &LockvaneMainWindow::slot_editPleaseWaitRemainingFiles);
    connect(items, &controller::MainControllerLockvane::signal_openMarketingWidget, this,
            &LockvaneMainWindow::slot_openMarketingWidget);
    // The model learns the pressed row before the window decides on its menu.
    connect(list, &LockvaneFileListWidget::pressed, listModel,
            &model::FileListModelLockvane::slot_fileSelected);
    connect(list, &LockvaneFileListWidget::signal_filesListSelected, listModel,
            &model::FileListModelLockvane::slot_filesListSelected);
    // Must stay after the model's connection to the same signal: Qt calls directly connected slots
    // in the order they were connected. Swapped, the menu would be built while the model still
    // held the earlier selection.
    connect(list, &LockvaneFileListWidget::pressed, this, &LockvaneMainWindow::slot_showPopupMenu);
    connect(list, &LockvaneFileListWidget::signal_rightClickEmpty, this, &LockvaneMainWindow::slot_showPaste);
    // A drag makes a round trip: the list asks the controller to start it, and the controller's
    // signal_dragEnded tells the list that it is over.
    connect(list, &LockvaneFileListWidget::signal_dragStarting, items,
            &controller::MainControllerLockvane::slot_startDrag);
    connect(items, &controller::MainControllerLockvane::signal_dragEnded, list,
            &LockvaneFileListWidget::slot_endDrag);
    if (!backupActionController_.isNull())
        connect(backupActionController_.data(), &core::BackupActionController::signal_processOnlineBackupDrop,
                this, &LockvaneMainWindow::slot_processOnlineBackupDrop);

    // Started only after the connections above, so that signals sent during the start already have
    // their receivers.
    items->start();
    slot_localize();

    // The password re-entry window, hidden until the vault is shown again.
    sleepLoginWindow_ = makeSleepLoginWindow(this);
    // The window is kept for the whole life of the main window and used again for each password
    // request. slot_showHideLockvane uses it without a null check.
    sleepLoginWindow_->hide();

    const QSharedPointer<model::BackupOptionsModel> options = profileModel_->getOptionModel();
    // With no option model the tutorial stays closed and showTutorial_ stays false.
    if (!options.isNull() && options->getShowTutorial()) {
        showTutorial_ = true;
        slot_actionTutorial();
    }
}

QxWindow* LockvaneMainWindow::makeSleepLoginWindow(QWidget* parent)
{
    auto* form = new LockvaneSleepLoginWidget(nullptr);
    auto* window =
        new QxWindow(QSharedPointer<QWidget>(form), parent, false, false, QxWindow::NoButton, false);
    window->setCloseButtonVisible(false);
    window->setHeaderVisible(false, false);
    window->setFooterVisible(false, false);
    window->setLeftRightBorderVisible(false, true);
    // These two connections end a running exec(): a matching password makes it return
    // QDialog::Accepted, a close request QDialog::Rejected. slot_showHideLockvane tests exactly
    // that result.
    connect(form, &LockvaneSleepLoginWidget::signal_pwdOK, window, &QDialog::accept);
    connect(window, &QxWindow::signal_windowClosed, window, &QDialog::reject);
    return window;
}

LockvaneMainWindow::~LockvaneMainWindow()
{
    if (!fileListWidget_.isNull())
        fileListWidget_->hide();
    if (!sleepLoginWindow_.isNull())
        sleepLoginWindow_->hide();
    // Frees only the form's structure of pointers. The widgets it names are children of the window
    // and are deleted later by the QWidget base, so ui_ must not be used after this point.
    delete ui_;
    ui_ = nullptr;
}

// Defined here and not in the header because QPointer::data() casts from QObject and needs the
// complete class, which the header only forward-declares. The same holds for the other QPointer
// getters below. They return null once Qt has deleted the widget.
LockvaneFileListWidget* LockvaneMainWindow::fileList() const
{
    return fileListWidget_.data();
}

widget::PathFinder* LockvaneMainWindow::pathFinder() const
{
    return pathFinder_.data();
}

// Null until slot_actionTutorial has opened the tutorial for the first time.
TutorialDialog* LockvaneMainWindow::tutorialDialog() const
{
    return tutorialDialog_.data();
}

QxWindow* LockvaneMainWindow::sleepLoginWindow() const
{
    return sleepLoginWindow_.data();
}

AdvancedOptionsWidgetWindow* LockvaneMainWindow::advancedSettingsWindow() const
{
    return advancedSettingsWindow_.data();
}

MarketingCampaign* LockvaneMainWindow::marketingCampaign() const
{
    return marketingCampaign_.data();
}

LockvaneOnlineDialog* LockvaneMainWindow::onlineDialog() const
{
    return onlineDialog_.data();
}

void LockvaneMainWindow::slot_localize()
{
    // The html tags around the tooltips make Qt treat them as rich text, which wraps long lines;
    // plain tooltips would stay on one line. Both online panels must exist before this runs.
    ui_->addBtn->setText(tr_("QT_QJ_ADDFILE_TXT"));
    ui_->addBtn->setToolTip(QStringLiteral("<html>") + tr_("QT_QJ_ADDFILE_TOOLTIP") +
                            QStringLiteral("</html>"));
    ui_->fileListWidget->setToolTip(QStringLiteral("<html>") + tr_("QT_QJ_DRAG_DROP_TOOLTIP") +
                                    QStringLiteral("</html>"));
    onlineNotLoggedPanel_->slot_localize();
    onlineLoggedPanel_->slot_localize();
}

void LockvaneMainWindow::slot_start()
{
    emit signal_launchOnlineBackupAction();
}

// --- visibility and placement ---

void LockvaneMainWindow::setVisible(bool visible)
{
    if (visible) {
        QMainWindow::setVisible(true);
        raise();
        showActiveWindow();
    } else {
        // The children come first, so that their visibility is read and stored before the window
        // itself disappears.
        hideChildrenWindows();
        QMainWindow::setVisible(false);
    }
}

void LockvaneMainWindow::hideChildrenWindows()
{
    // Takes the flag by reference and overwrites it with the present state. With only the about
    // box open, aboutWasVisible_ becomes true and the flags of the other existing windows false. A
    // window that was never made leaves its flag alone.
    const auto keep = [](QWidget* window, bool& memory) {
        if (window == nullptr)
            return;
        memory = window->isVisible();
        window->hide();
    };
    keep(onlineDialog_.data(), onlineDialogWasVisible_);
    keep(pleaseWait_.data(), pleaseWaitWasVisible_);
    keep(aboutWidget_.data(), aboutWasVisible_);
    keep(marketingCampaign_.data(), marketingWasVisible_);
}

void LockvaneMainWindow::showActiveWindow()
{
    if (alwaysOnTop_ && !vaultBox_.isNull())
        vaultBox_->raise();
    else
        raise();
    // The flag is cleared once used. Otherwise a later call would reopen a window that the user
    // had closed in the meantime.
    const auto bringBack = [](QWidget* window, bool& memory) {
        if (window == nullptr || !memory)
            return;
        window->show();
        memory = false;
    };
    bringBack(onlineDialog_.data(), onlineDialogWasVisible_);
    bringBack(pleaseWait_.data(), pleaseWaitWasVisible_);
    bringBack(aboutWidget_.data(), aboutWasVisible_);
    bringBack(marketingCampaign_.data(), marketingWasVisible_);
}

void LockvaneMainWindow::slot_showHideLockvane()
{
    if (!vaultBox_->isVisible() && !isVisible()) {
        const bool asking = !sleepLoginWindow_->isVisible();
        // Here asking means that no password request is open yet. A first toggle sends (true,
        // true) and goes on to ask; a second one during the request sends (false, true) and
        // cancels it.
        emit signal_showHide(asking, true);
        if (!asking) {
            // The pending request ends as cancelled.
            sleepLoginWindow_->reject();
            return;
        }
        sleepLoginWindow_->raise();
        // exec() runs a nested event loop, so this slot can be entered again while it waits. The
        // inner call rejects the dialog and returns, then exec() returns here and the outer call
        // sends (false, false).
        if (sleepLoginWindow_->exec() != QDialog::Accepted) {
            emit signal_showHide(false, false);
            return;
        }
    }
    // The box alone decides the direction. If the box is hidden but the window is open, shown is
    // true and both end up visible; if the box is visible and the window hidden, both end up
    // hidden.
    const bool boxWasVisible = vaultBox_->isVisible();
    const bool shown = !boxWasVisible;
    vaultBox_->setActiveWinwdowVisible(shown);
    vaultBox_->setVisible(shown);
    setVisible(shown);
    // Reached with the box previously hidden only when the vault is being shown. A tutorial the
    // user has switched off is left alone even if its dialog still exists.
    if (!tutorialDialog_.isNull() && !boxWasVisible && showTutorial_)
        tutorialDialog_->show();
    // The progress window is not among those hideChildrenWindows remembers, so it is switched here
    // directly.
    if (!logWindow_.isNull())
        logWindow_->setVisible(shown);
    emit signal_showHide(shown, true);
}

void LockvaneMainWindow::slot_actionShowHideScreen()
{
    // Toggles the window alone and leaves the box as it is. No signal_showHide is sent, so a
    // caller that changes the whole vault, such as closeEvent, must send it.
    const bool shown = !isVisible();
    vaultBox_->setActiveWinwdowVisible(shown);
    setVisible(shown);
}

void LockvaneMainWindow::slot_actionShowHideBox()
{
    const bool shown = !vaultBox_->isVisible();
    vaultBox_->setVisible(shown);
    emit signal_showHide(shown, true);
}

void LockvaneMainWindow::closeEvent(QCloseEvent*)
{
    // For a visible window the toggle hides it, so isVisible() is false in the next two steps: the
    // box is hidden as well and listeners receive (false, true).
    slot_actionShowHideScreen();
    vaultBox_->setVisible(isVisible());
    emit signal_showHide(isVisible(), true);
}

void LockvaneMainWindow::slot_actionDisplayTop(bool top)
{
    // Every call stores the setting and ends with the box shown, even if it was hidden before.
    alwaysOnTop_ = top;
    core::ProfileSettings::setAlwaysOnTop(top);
    vaultBox_->setWindowFlags(VaultBox::windowFlagsFor(top));
    if (top)
        vaultBox_->raise();
    else
        raise();
    // A change of flags hides the window.
    vaultBox_->show();
}

void LockvaneMainWindow::centerScreen()
{
    const QRect avail = core::Screens::primary().available;
    // Half the free area minus half the window, from the area's own corner. With an area starting
    // at 40 and 1880 wide, a window of 800 goes to 40 + 940 - 400 = 580. Leaving out the corner
    // would misplace it on areas that do not begin at zero.
    move(avail.x() + avail.width() / 2 - width() / 2, avail.y() + avail.height() / 2 - height() / 2);
}

void LockvaneMainWindow::centerInMainScreen(QWidget* widget)
{
    if (widget == nullptr)
        return;
    // normalGeometry() is the place of the window when not maximised, so a maximised window still
    // centres dialogs on its restored position. With left 100 and width 800, a widget 300 wide
    // goes to 100 + 400 - 150 = 350.
    const QRect g = normalGeometry();
    widget->move(g.left() + g.width() / 2 - widget->width() / 2,
                 g.top() + g.height() / 2 - widget->height() / 2);
}

void LockvaneMainWindow::centerInMainScreen(QSharedPointer<QWidget> widget)
{
    // A null shared pointer is passed on as a null widget, which the other overload ignores.
    centerInMainScreen(widget.data());
}

void LockvaneMainWindow::slot_openProxySettings()
{
    auto* proxy = new ProxySettingsWidget(this);
    // Turns the frame's close request into a reject, which ends the exec() below.
    connect(proxy, &QxWindow::signal_windowClosed, proxy, &QDialog::reject);
    proxy->hide();
    proxy->setWindowModality(Qt::WindowModal);
    if (isVisible())
        centerInMainScreen(proxy);
    // A window-modal dialog blocks only its parent windows, so the tray is told separately. The
    // two signals must stay paired around exec(), or the tray would remain disabled.
    emit signal_disableSysTray();
    proxy->exec();
    emit signal_enableSysTray();
    // exec() has returned, so the dialog is finished. Left to its parent, one more would pile up
    // at each opening until the window closes.
    delete proxy;
}

// --- please-wait ---

void LockvaneMainWindow::slot_showPleaseWait(PleaseWaitActionType pAction)
{
    // Only an add sets the flag; showing any other wait clears it. While it is set, a listing's
    // start and end both return early, so opening a folder during an add neither replaces the
    // pop-up nor hides it.
    addWaiting_ = pAction == PleaseWaitDrop;
    pleaseWait_->setParentGeometry(this);
    pleaseWait_->showPleaseWait(true, pAction);
}

void LockvaneMainWindow::slot_showSimplePleaseWait()
{
    // A listing during an add leaves the add's pop-up and its Stop button.
    if (addWaiting_)
        return;
    slot_showPleaseWait(PleaseWaitSimple);
}

void LockvaneMainWindow::slot_hideListingWait()
{
    if (!addWaiting_)
        slot_hidePleaseWait();
}

void LockvaneMainWindow::slot_hidePleaseWait()
{
    addWaiting_ = false;
    pleaseWait_->hide();
    // A wait can end while the window is hidden. Without this reset showActiveWindow would bring
    // back a pop-up for work that is already over.
    pleaseWaitWasVisible_ = false;
}

void LockvaneMainWindow::slot_editPleaseWaitRemainingFiles(QString text)
{
    pleaseWait_->editRemainingFiles(text);
}

void LockvaneMainWindow::slot_stopButtonClicked(PleaseWaitActionType pActionType)
{
    // Through the item controller, which knows the add it stops.
    if (pActionType == PleaseWaitDrop && !mainController_.isNull())
        mainController_->stopAdding();
}

// --- tutorial ---

void LockvaneMainWindow::slot_actionTutorial()
{
    // The dialog is made on first use and kept. Its connections belong inside this branch, because
    // repeating them at each opening would make one click ask for files several times.
    if (tutorialDialog_.isNull()) {
        const QSharedPointer<model::BackupOptionsModel> options = profileModel_->getOptionModel();
        const bool show = !options.isNull() && options->getShowTutorial();
        // The dialog takes the opposite of the stored option: "show" true is passed as "do not
        // show" false. A missing option model counts as "do not show".
        tutorialDialog_ = new TutorialDialog(!show, this);
        tutorialDialog_->slot_localize();
        connect(tutorialDialog_.data(), &TutorialDialog::signal_addFileClicked, this,
                &LockvaneMainWindow::slot_actionAddFiles);
        connect(tutorialDialog_.data(), &TutorialDialog::signal_notShowChanged, this,
                &LockvaneMainWindow::slot_setTutorialDisplay);
    }
    tutorialDialog_->show();
}

void LockvaneMainWindow::slot_setTutorialDisplay(bool notShow)
{
    showTutorial_ = !notShow;
    const QSharedPointer<model::BackupOptionsModel> options = profileModel_->getOptionModel();
    if (!options.isNull())
        options->setShowTutorial(showTutorial_);
    // Saving goes through the backup controller. Without one the choice changes only the option
    // model in memory.
    if (!backupActionController_.isNull())
        backupActionController_->saveOptions(profileModel_, true);
}

void LockvaneMainWindow::slot_closeTutorial()
{
    // Leaves showTutorial_ unchanged, so the tutorial returns the next time slot_showHideLockvane
    // shows the vault.
    if (!tutorialDialog_.isNull())
        tutorialDialog_->reject();
}

// --- context menu ---

void LockvaneMainWindow::showPopupMenu(bool full)
{
    QWidget* list = fileListWidget_.data();
    QObject* items = mainController_.data();
    // A null entry stands for a separator. For a selected file the full menu reads open, restore,
    // separator, copy, paste, separator, delete; for anything else open is left out. The short
    // menu holds paste alone.
    QList<QAction*> actions;
    if (full) {
        if (mainController_->isSelectedFileIsAFile())
            actions << ActionFactory::actionOpenFile(list, items);
        actions << ActionFactory::actionRightClickRestore(list, items);
        actions << nullptr;
        actions << ActionFactory::actionCopy(list, items);
    }
    QAction* paste = ActionFactory::actionPaste(list, items);
    // Paste is always listed and only greyed when the box finds nothing to paste.
    paste->setEnabled(vaultBox_->isThereDataInClipboard());
    actions << paste;
    if (full) {
        actions << nullptr;
        actions << ActionFactory::actionDelete(list, items);
    }
    QMenu menu(list);
    for (QAction* action : actions) {
        if (action == nullptr)
            menu.addSeparator();
        else
            menu.addAction(action);
    }
    if (s_menuRunner != nullptr)
        s_menuRunner(&menu);
    else
        menu.exec(QCursor::pos());
    // addAction() does not take ownership, so the actions are deleted here; deleting the null
    // separators does nothing. Since the menu lives on the stack, a test's runner must be done
    // with it before returning.
    for (QAction* action : actions)
        delete action;
}

void LockvaneMainWindow::slot_showPopupMenu()
{
    // The pressed signal comes for every mouse button, so the buttons held down at this moment are
    // checked. A left press only selects.
    if (QGuiApplication::mouseButtons() & Qt::RightButton)
        showPopupMenu(true);
}

void LockvaneMainWindow::slot_showPaste()
{
    // A click on the empty area has no row to act on, so the entries that need one are left out.
    showPopupMenu(false);
}

// --- forwarders ---

void LockvaneMainWindow::slot_relogCurrentUser(QString country)
{
    if (!backupActionController_.isNull())
        backupActionController_->setOnlineLoginInfo(country);
}

void LockvaneMainWindow::slot_stopRestore()
{
    if (!backupActionController_.isNull())
        backupActionController_->stopRestore();
}

void LockvaneMainWindow::slot_ManagerInstallEnded(bool success, QString)
{
    // A failed installation lets the box's entry ask again.
    if (success)
        vaultBox_->updateStateProfileManager();
    else
        vaultBox_->clearInstallRequest();
}

void LockvaneMainWindow::slot_reactiveUpdate()
{
    // Nothing is remembered when there is no about box: the request then has no effect here.
    if (!aboutWidget_.isNull())
        aboutWidget_->setEnableUpdate(true);
}

void LockvaneMainWindow::slot_closeLogs(bool)
{
    if (logWindow_.isNull())
        return;
    logWindow_->hide();
    // Dropping the reference also keeps slot_showHideLockvane from showing a finished progress
    // window again. It is hidden first because another holder of the pointer could keep it alive.
    logWindow_.clear();
}

} // namespace view
} // namespace qx
