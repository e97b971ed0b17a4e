// Photographs the program's windows, one PNG each, over the fake engine.
//
//   qxScreenshots <folder>           shows each registered window on the
//                                    display (scripts/screenshots runs it
//                                    under a virtual X server) and saves
//                                    <folder>/<name>.png from the screen
//   qxScreenshots --verify <folder>  checks each registered window's file:
//                                    it exists, has the window's size and is
//                                    not one colour (on the same display, or
//                                    offscreen without one)
//
// A window joins by one line in kWindows: its name and the function that
// builds it, ready to show.

#include "EditionSample.h"
#include "FakeEngine.h"
#include "InfoViewsSample.h"
#include "ItemListsSample.h"
#include "LoginViewsSample.h"
#include "LoginWindowSample.h"
#include "OnlinePanelsSample.h"
#include "OnlineSample.h"
#include "SettingsSample.h"
#include "TreeItemsSample.h"
#include "VaultDamageSample.h"
#include "VaultListSample.h"
#include "VaultMainSample.h"
#include "VaultPagesSample.h"
#include "WindowDetailsSample.h"
#include "branding/BrandingSingleton.h"
#include "controller/AbstractAppController.h"
#include "controller/AbstractMainController.h"
#include "controller/OnlineBackupController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/ApplicationSetup.h"
#include "core/BackupActionController.h"
#include "core/DataFolderCheck.h"
#include "core/IActionController.h"
#include "core/MarketingNotifiers.h"
#include "core/QxApplication.h"
#include "core/Screens.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncLogModel.h"
#include "model/SyncStartModel.h"
#include "view/PlaceholderWindow.h"
#include "view/frame/MessageDialog.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/frame/SplashScreen.h"
#include "view/login/EulaDialog.h"
#include "view/login/SelectLanguage.h"
#include "view/login/WelcomeWidget.h"
#include "view/tray/CustomSystray.h"
#include "view/tray/NotificationPoolManager.h"
#include "view/tray/SyncLogDialog.h"
#include "view/tray/SyncLogWidget.h"
#include "view/tray/SysTray.h"
#include "view/vault/ChangePasswordWidget.h"
#include "view/vault/PasswordHintWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHash>
#include <QMessageBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QHeaderView>
#include <QTableView>
#include <QSplashScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <initializer_list>
#include <string>
#include <utility>

#include <cstdio>
#include <memory>

namespace {

struct Screen {
    const char* name;
    QWidget* (*build)();
    // A screen-region line: build shows its own windows and answers a holder
    // that is never shown (it owns them); the picture is this part of the
    // screen.
    QRect (*region)() = nullptr;
};

// The shipped edition, as the program selects it.
QSharedPointer<qx::branding::IBranding> shippedEdition()
{
    qx::branding::BrandingSingleton::init("LOCKVANEBRELLON", "/Applications/Morvane/MorvaneBackup.app");
    return qx::branding::BrandingSingleton::getBranding();
}

// The program's look: the shipped edition's style sheet on the application,
// as its application controller sets it.
void shippedLook()
{
    qApp->setStyleSheet(shippedEdition()->getStyleSheet());
}

// A message box of the shipped edition as the controllers show them: a
// header kind, a catalogue text and the OK button.
QWidget* message(qx::view::QxWindow::TypeMessage type, const char* key)
{
    shippedLook();
    auto* dialog = new qx::view::MessageDialog;
    dialog->setTypeTitleMessage(type);
    dialog->setOKCancelButton(qx::view::QxWindow::OkButton);
    dialog->setInfo(QString::fromLatin1(key), true);
    return dialog;
}

// The licence agreement as the start-up flow (acceptance) or the vault
// creation form (OK) shows it.
QWidget* eulaDialog(bool acceptance)
{
    shippedLook();
    auto* dialog = new qx::view::EulaDialog("QT_BACKUP_TRV_LICENSE_AGREEMENT", acceptance, QString(),
                                            "QT_SYNC_LICENCE_PLEASE_READ");
    dialog->slot_localize();
    return dialog;
}

// The same on a screen too low for the frame's header: the close control
// lies over the agreement's corner.
QWidget* eulaDialogLowScreen()
{
    qx::core::ScreenLayout low;
    qx::core::ScreenInfo screen;
    screen.geometry = screen.available = QRect(0, 0, 1024, 700);
    screen.physicalDpiX = 96.0;
    low.screens << screen;
    qx::core::Screens::setLayoutForTesting(&low);
    QWidget* dialog = eulaDialog(true);
    qx::core::Screens::setLayoutForTesting(nullptr);
    return dialog;
}

// The password change of a vault whose old password was typed wrong.
QWidget* changePasswordError()
{
    shippedLook();
    QSharedPointer<qx::model::BackupProfileModel> vault(new qx::model::BackupProfileModel);
    vault->setEncrypted(true);
    vault->setProfileName("My Vault");
    vault->setProfileHint("The usual one");
    const QSharedPointer<qx::model::LoginProfileModel> login = qx::model::ModelLazyFactory::getLoginProfileModel();
    login->setProfile(vault);
    auto* dialog = new qx::view::ChangePasswordWidget(login);
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
        field->setText(field->objectName() == "hintValue" ? "The usual one" : "secret1");
    dialog->passwordForm()->retreiveModel();
    dialog->findChild<QPushButton*>("okButton")->click();
    // The answer arrives from the event loop, as the engine's does.
    emit qx::core::ActionControllerLazyFactory::getActionController(0)->signal_pwdChangeResult("WRONG_PWD");
    return dialog;
}

// The language chooser as the vault creation form embeds it.
QWidget* selectLanguage()
{
    shippedLook();
    auto* chooser = new qx::view::SelectLanguage(nullptr);
    chooser->slot_localize();
    chooser->resize(600, 41);
    return chooser;
}

// The first-run screen under a header of the creator's: the edition's
// picture above the welcome title.
QWidget* welcomeScreen()
{
    const QSharedPointer<qx::branding::IBranding> edition = shippedEdition();
    shippedLook();
    auto* header = new QWidget;
    auto* rows = new QVBoxLayout(header);
    auto* picture = new QLabel;
    picture->setPixmap(QPixmap(edition->getSplashScreen()).scaledToHeight(150, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(qx::core::AppActionController::translate("QT_SYNC_WELCOME_PAGE"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("font-size: 20pt;");
    rows->addWidget(picture);
    rows->addWidget(title);
    auto* screen = new qx::view::WelcomeWidget(header);
    screen->slot_localize();
    return screen;
}

// A backup's events as the engine sends them, queued in the fake: the
// preparation announcing `count` items, one line per (status, path under
// the documents folder), and with `ended` the end.
void pushBackupEvents(int count, std::initializer_list<std::pair<const char*, const char*>> items, bool ended)
{
    qx::fake::pushEvent(L"<event type=\"presync_begin\"/>");
    qx::fake::pushEvent(L"<event type=\"presync_info\"><count>" + std::to_wstring(count) + L"</count></event>");
    qx::fake::pushEvent(L"<event type=\"presync_end\"/>");
    qx::fake::pushEvent(L"<event type=\"sync_begin\"/>");
    for (const auto& item : items)
        qx::fake::pushEvent(
            QString("<event type=\"sync_item\"><status>%1</status><uri>/home/user/Documents/%2</uri></event>")
                .arg(QLatin1String(item.first), QLatin1String(item.second))
                .toStdWString());
    if (ended)
        qx::fake::pushEvent(L"<event type=\"sync_end\"><status>COMPLETE</status></event>");
}

// The item log in a plain table view after a backup with items backed up,
// updated, refused and refused for lack of space, as the poller hands the
// engine's events to the program.
QWidget* syncLogAfterARun()
{
    shippedLook();
    const auto controller = qx::core::BackupActionController::getInstance();
    controller->startSync(qx::model::ModelLazyFactory::getSyncStartModel());
    pushBackupEvents(7,
                     {{"BACKEDUP", "Letters"},
                      {"BACKEDUP", "Letters/letter to Anna.odt"},
                      {"UPDATED", "Letters/accounts 2026.ods"},
                      {"ERROR", "Letters/locked.pdf"},
                      {"BACKEDUP", "Photos"},
                      {"BACKINGUP", "Photos/holiday.mp4"},
                      {"ERROR_DISK_FULL", "Photos/holiday.mp4"}},
                     true);
    controller->slot_pollerTimer();

    auto* view = new QTableView;
    view->setModel(qx::model::ModelLazyFactory::getSyncLogModel().data());
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setShowGrid(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->resizeColumnsToContents();
    view->resizeRowsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
    // Every line whole, with a margin after the longest name.
    const int frame = 2 * view->frameWidth();
    view->resize(view->horizontalHeader()->length() + frame + 24, view->verticalHeader()->length() + frame);
    return view;
}

// The tray of the vault's main screen, made once and kept for the process:
// its menu is shown as a window of its own.
qx::view::SysTray* vaultTray()
{
    static qx::view::SysTray* tray = [] {
        shippedLook();
        auto* made = new qx::view::SysTray(shippedEdition()->getSysTrayIconNormal());
        QList<qx::view::action_t> entries;
        for (int value : {16, 13, 0, 20, 0, 11})
            entries << qx::view::action_t(value);
        made->setMenu(entries, false);
        return made;
    }();
    return tray;
}

QWidget* trayMenu()
{
    // The tool deletes what it shows: a menu of its own with the tray's
    // entries.
    auto* menu = new QMenu;
    menu->addActions(vaultTray()->menu()->actions());
    return menu;
}

// Three notifications beside the tray icon, as the pool places them.
QRect& popupsRegion()
{
    static QRect region;
    return region;
}

QWidget* stackedPopups()
{
    shippedLook();
    auto* holder = new QWidget;
    auto* icon = new QSystemTrayIcon(QIcon(shippedEdition()->getSysTrayIconNormal()), holder);
    icon->show();
    auto* pool = new qx::view::NotificationPoolManager(icon, 5000);
    const QString title = qx::core::AppActionController::translate("PRODUCTNAME");
    pool->display(title, qx::core::AppActionController::translate("QT_BACKUP_BCKP_NOTIFICATION_MINIMIZE"),
                  qx::view::SYSTRAY_INFORMATION, 60000);
    pool->display(title, qx::core::AppActionController::translate("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"),
                  qx::view::SYSTRAY_WARNING, 60000);
    pool->display(title,
                  qx::core::AppActionController::translate("QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_COMPLETE_WITH_ERROR"),
                  qx::view::SYSTRAY_ERROR, 60000);
    QRect region;
    for (int id = 0; id < pool->matrix().size(); ++id)
        if (qx::view::CustomSystray* popup = pool->popup(id))
            region |= popup->geometry();
    popupsRegion() = region;
    return holder;
}

// The notice that the vault was locked, beside the tray icon.
QRect& lockedRegion()
{
    static QRect region;
    return region;
}

QWidget* vaultLockedPopup()
{
    shippedLook();
    auto* holder = new QWidget;
    auto* icon = new QSystemTrayIcon(QIcon(shippedEdition()->getSysTrayIconNormal()), holder);
    icon->show();
    auto* pool = new qx::view::NotificationPoolManager(icon, 5000);
    pool->display(qx::core::AppActionController::translate("PRODUCTNAME"),
                  qx::core::AppActionController::translate("QT_QJ_VAULT_LOCKED"), qx::view::SYSTRAY_WARNING, 60000);
    lockedRegion() = pool->popup(0) != nullptr ? pool->popup(0)->geometry() : QRect();
    return holder;
}

// One online-service prompt of the desktop notifier beside the tray icon,
// in the region its name keeps.
QRect& marketRegion(const QString& name)
{
    static QMap<QString, QRect> regions;
    return regions[name];
}

QWidget* marketPopup(const QString& name, const QString& text)
{
    shippedLook();
    auto* holder = new QWidget;
    auto* icon = new QSystemTrayIcon(QIcon(shippedEdition()->getSysTrayIconNormal()), holder);
    icon->show();
    auto* pool = new qx::view::NotificationPoolManager(icon, 8000);
    pool->display(qx::core::AppActionController::translate("PRODUCTNAME"), text, qx::view::SYSTRAY_ONLINE, 60000);
    marketRegion(name) = pool->popup(0) != nullptr ? pool->popup(0)->geometry() : QRect();
    return holder;
}

// The progress window of a backup: preparing, running (lines and bar), or
// ended with errors, over the events the engine sends.
enum class Progress { Preparing, Running, EndedWithError };

QWidget* progressWindow(Progress stage)
{
    shippedLook();
    const auto controller = qx::core::BackupActionController::getInstance();
    QSharedPointer<QWidget> content(new qx::view::SyncLogWidget(qx::model::ModelLazyFactory::getSyncStartModel()));
    auto* dialog = new qx::view::SyncLogDialog(content);
    dialog->slot_localizeQX();
    if (stage == Progress::Preparing)
        return dialog;
    controller->startSync(qx::model::ModelLazyFactory::getSyncStartModel());
    if (stage == Progress::Running)
        pushBackupEvents(12,
                         {{"BACKEDUP", "Letters"},
                          {"BACKEDUP", "Letters/letter to Anna.odt"},
                          {"UPDATED", "Letters/accounts 2026.ods"},
                          {"BACKEDUP", "Photos"},
                          {"BACKEDUP", "Photos/harbour at dawn.jpg"}},
                         false);
    else
        pushBackupEvents(12,
                         {{"BACKEDUP", "Letters"},
                          {"BACKEDUP", "Letters/letter to Anna.odt"},
                          {"UPDATED", "Letters/accounts 2026.ods"},
                          {"BACKEDUP", "Photos"},
                          {"BACKEDUP", "Photos/harbour at dawn.jpg"},
                          {"ERROR", "Photos/locked.pdf"},
                          {"BACKEDUP", "Photos/holiday.mp4"}},
                         true);
    controller->slot_pollerTimer();
    // The poller hands the events out from the event loop.
    for (int i = 0; i < 40; ++i)
        QCoreApplication::processEvents();
    return dialog;
}

const Screen kWindows[] = {
    {"placeholder", [] { return static_cast<QWidget*>(new qx::view::PlaceholderWindow); }},
    // The shipped edition and the maker's own.
    {"edition_lockvanebrellon", [] { return screenshots::editionSample("LOCKVANEBRELLON"); }},
    {"edition_morvaneonline", [] { return screenshots::editionSample("MORVANEONLINE"); }},
    // What the start-up shows: the splash, or the refusal of an install
    // drive the engine cannot write.
    {"splash_lockvanebrellon",
     [] {
         return static_cast<QWidget*>(qx::controller::AbstractAppController::makeSplash(*shippedEdition()));
     }},
    {"ntfs_refusal",
     [] { return static_cast<QWidget*>(qx::core::QxApplication::makeNtfsRefusal(*shippedEdition())); }},
    // Tree items in each check state, with the icons of their kinds.
    {"tree_items", [] { return screenshots::treeItemsSample(); }},
    // The message box in each header kind, and with the online links.
    {"message_congratulations",
     [] { return message(qx::view::QxWindow::Congratulations, "QT_SYNC_OPERATION_SUCCESSFULL"); }},
    {"message_warning",
     [] { return message(qx::view::QxWindow::Warning, "QT_BACKUP_BCKP_PROFILE_EMPTY_WARNING"); }},
    {"message_error",
     [] { return message(qx::view::QxWindow::Error, "QT_BACKUP_BCKP_UPDATE_DOWNLOAD_INTERUPTED_ERROR"); }},
    {"message_information",
     [] { return message(qx::view::QxWindow::Information, "QT_BACKUP_BCKP_LH_VERSIONING"); }},
    {"message_drive_error",
     [] {
         return message(qx::view::QxWindow::DriveError,
                        "QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_WITH_ERROR_DISK_FULL");
     }},
    {"message_password_hint",
     [] { return message(qx::view::QxWindow::PasswordHint, "QT_SYNC_PASSWORD_HINT"); }},
    {"message_quota",
     [] {
         qx::fake::setAnswer("qxBackup_OnlineGetPurchaseLink",
                             qx::fake::Answer(L"https://www.orbeli.example/buy"));
         qx::fake::setAnswer("qxBackup_OnlineGetSearchLink",
                             qx::fake::Answer(L"https://www.orbeli.example/files"));
         return message(qx::view::QxWindow::Warning, "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED");
     }},
    // The flow controllers' messages: the fatal end, the quota message of a
    // login to a full account, the update question.
    {"fatal_message",
     [] {
         shippedLook();
         return static_cast<QWidget*>(qx::controller::AbstractMainController::makeFatalMessage(
             qx::core::RequestResult::fromValue("1", "FATAL", "[qxBackup_GetEvents] Can't read the events file", true)));
     }},
    {"quota_message_login",
     [] {
         shippedLook();
         qx::fake::setAnswer("qxBackup_OnlineGetPurchaseLink", qx::fake::Answer(L"https://www.orbeli.example/buy"));
         qx::fake::setAnswer("qxBackup_OnlineGetSearchLink", qx::fake::Answer(L"https://www.orbeli.example/files"));
         return static_cast<QWidget*>(qx::controller::OnlineBackupController::makeErrorMessage(
             "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED"));
     }},
    {"update_question",
     [] {
         shippedLook();
         return static_cast<QWidget*>(qx::controller::AbstractMainController::makeUpdateQuestion());
     }},
    // The item log after a run.
    {"sync_log", syncLogAfterARun},
    // The backup source folder tree and a file list, in plain views.
    {"folder_tree", [] { return screenshots::folderTreeSample(); }},
    {"file_list", [] { return screenshots::fileListSample(); }},
    // The settings panel's form, bare, on its two pages; the date field with
    // its calendar open; the restore dialog with its tree.
    {"settings_form_page_0",
     [] {
         shippedLook();
         return screenshots::settingsFormSample(0);
     }},
    {"settings_form_page_1",
     [] {
         shippedLook();
         return screenshots::settingsFormSample(1);
     }},
    {"calendar_open",
     [] {
         shippedLook();
         return screenshots::calendarOpenSample();
     }},
    {"restore_dialog",
     [] {
         shippedLook();
         return screenshots::restoreDialogSample();
     }},
    // The settings window on the local rule, on the online rule, with a
    // selection that does not fit, and the online quota warning.
    {"settings_local",
     [] {
         shippedLook();
         return screenshots::settingsWindowSample(false, 1230, 48000);
     }},
    {"settings_online",
     [] {
         shippedLook();
         return screenshots::settingsWindowSample(true, 1230, 48000);
     }},
    {"settings_red_bar",
     [] {
         shippedLook();
         return screenshots::settingsWindowSample(false, 2300, 900);
     }},
    {"settings_quota_warning",
     [] { return message(qx::view::QxWindow::Warning, "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED"); }},
    // The please-wait overlay with its Stop button.
    {"please_wait_stop",
     [] {
         shippedLook();
         auto* overlay = new qx::view::PleaseWaitDialog;
         overlay->showPleaseWait(true);
         return static_cast<QWidget*>(overlay);
     }},
    {"eula_dialog_accept", [] { return eulaDialog(true); }},
    {"eula_dialog_ok", [] { return eulaDialog(false); }},
    {"eula_dialog_low_screen", [] { return eulaDialogLowScreen(); }},
    {"change_password_error", changePasswordError},
    {"select_language", selectLanguage},
    {"welcome_screen", welcomeScreen},
    // The tray menu of the vault's main screen, and three notifications.
    {"tray_menu", trayMenu},
    {"popups_stacked", stackedPopups, [] { return popupsRegion(); }},
    // The progress window of a backup in its three states.
    {"progress_preparing", [] { return progressWindow(Progress::Preparing); }},
    {"progress_running", [] { return progressWindow(Progress::Running); }},
    {"progress_ended_error", [] { return progressWindow(Progress::EndedWithError); }},
    // The vault's first window: install drive, creation, login, deletion,
    // and the password asked again before a hidden vault shows.
    {"install_page", [] { return screenshots::installPage(screenshots::InstallState::Default); }},
    {"install_page_checked", [] { return screenshots::installPage(screenshots::InstallState::Checked); }},
    {"install_page_low", [] { return screenshots::installPage(screenshots::InstallState::Low); }},
    {"install_page_no_drive", [] { return screenshots::installPage(screenshots::InstallState::NoDrive); }},
    {"vault_setup_error", screenshots::vaultSetupError},
    {"vault_setup_name_too_long", [] { return screenshots::vaultSetupRefusedName(true); }},
    {"vault_setup_name_tab", [] { return screenshots::vaultSetupRefusedName(false); }},
    {"vault_login_hint", screenshots::vaultLoginHint},
    {"delete_vault_first", [] { return screenshots::deleteVault(false); }},
    {"delete_vault_second", [] { return screenshots::deleteVault(true); }},
    // The vault's file list under its elided path bar.
    {"vault_file_list_elided", screenshots::vaultFileListElided},
    {"vault_reentry", screenshots::vaultReentry},
    // The vault main window and its pop-ups.
    {"vault_main_empty", [] { return screenshots::vaultMain(screenshots::VaultMain::Empty); }},
    {"vault_main_listed", [] { return screenshots::vaultMain(screenshots::VaultMain::Listed); }},
    {"vault_main_offer", [] { return screenshots::vaultMain(screenshots::VaultMain::Offer); }},
    {"vault_main_logged", [] { return screenshots::vaultMain(screenshots::VaultMain::Logged); }},
    {"vault_reentry_window", screenshots::vaultReentryWindow},
    {"vault_tutorial", screenshots::vaultTutorial},
    {"vault_please_wait_stop", screenshots::vaultPleaseWaitStop},
    {"vault_context_menu", screenshots::vaultContextMenu},
    {"vault_add_in_progress", screenshots::vaultAddInProgress},
    {"vault_add_no_space", [] { return screenshots::vaultAddMessage(screenshots::VaultAddEnd::NoSpace); }},
    {"vault_add_read_only", [] { return screenshots::vaultAddMessage(screenshots::VaultAddEnd::ReadOnly); }},
    {"vault_add_partly_failed",
     [] { return screenshots::vaultAddMessage(screenshots::VaultAddEnd::PartlyFailed); }},
    {"vault_restore_errors", screenshots::vaultRestoreErrors},
    {"vault_restore_clash",
     [] { return screenshots::vaultClashQuestion(screenshots::VaultClash::RestoreMany); }},
    {"vault_restore_clash_one",
     [] { return screenshots::vaultClashQuestion(screenshots::VaultClash::RestoreOne); }},
    {"vault_add_clash_file",
     [] { return screenshots::vaultClashQuestion(screenshots::VaultClash::AddFile); }},
    {"vault_add_clash_folder",
     [] { return screenshots::vaultClashQuestion(screenshots::VaultClash::AddFolder); }},
    // The vault login window on its three first pages; the manager's tray
    // menu.
    {"vault_login_window_install",
     [] { return screenshots::vaultLoginWindow(screenshots::LoginWindowPage::Install); }},
    {"vault_login_window_setup",
     [] { return screenshots::vaultLoginWindow(screenshots::LoginWindowPage::Setup); }},
    {"vault_login_window_login",
     [] { return screenshots::vaultLoginWindow(screenshots::LoginWindowPage::Login); }},
    // The first road's way out and back: no drive plugged, the creation
    // page opened from the login page, and the data folder's messages.
    {"vault_login_window_no_drive",
     [] { return screenshots::vaultLoginWindow(screenshots::LoginWindowPage::InstallNoDrive); }},
    {"vault_login_window_setup_back",
     [] { return screenshots::vaultLoginWindow(screenshots::LoginWindowPage::SetupFromLogin); }},
    {"vault_login_window_setup_data_folder",
     [] { return screenshots::vaultLoginWindow(screenshots::LoginWindowPage::SetupDataFolder); }},
    {"data_folder_missing",
     [] { return screenshots::dataFolderMessage(qx::core::DataFolderCheck::Missing); }},
    {"data_folder_unreadable",
     [] { return screenshots::dataFolderMessage(qx::core::DataFolderCheck::Unreadable); }},
    {"data_folder_read_only",
     [] { return screenshots::dataFolderMessage(qx::core::DataFolderCheck::ReadOnlyFileSystem); }},
    {"data_folder_not_writable",
     [] { return screenshots::dataFolderMessage(qx::core::DataFolderCheck::NotWritable); }},
    {"manager_tray_menu", screenshots::managerTrayMenu},
    // The information views and the vault's drop box.
    {"about_box", screenshots::aboutBox},
    {"download_running", [] { return screenshots::downloadWindow(false); }},
    {"download_failed", [] { return screenshots::downloadWindow(true); }},
    {"campaign_page", screenshots::campaignPage},
    {"vault_box_normal", [] { return screenshots::vaultBox(screenshots::DropBoxState::Normal); },
     screenshots::vaultBoxRegion},
    {"vault_box_drag_enter", [] { return screenshots::vaultBox(screenshots::DropBoxState::DragEnter); },
     screenshots::vaultBoxRegion},
    {"vault_box_drop", [] { return screenshots::vaultBox(screenshots::DropBoxState::Drop); },
     screenshots::vaultBoxRegion},
    {"vault_box_success", [] { return screenshots::vaultBox(screenshots::DropBoxState::Success); },
     screenshots::vaultBoxRegion},
    {"vault_box_menu", screenshots::vaultBoxMenu, screenshots::vaultBoxMenuRegion},
    {"file_chooser", screenshots::fileChooser},
    // The start refused while another copy runs; the vault locked from the
    // tray.
    {"already_running",
     [] {
         shippedLook();
         return static_cast<QWidget*>(qx::controller::AbstractAppController::makeQuitMessage(
             qx::core::AppActionController::translate("QT_SYNC_IHM_ALREADY_LAUNCHED")));
     }},
    {"vault_locked_popup", vaultLockedPopup, [] { return lockedRegion(); }},
    // The online account views.
    {"online_form_login_error", [] { return screenshots::onlineForm(true); }},
    {"online_form_create_error", [] { return screenshots::onlineForm(false); }},
    {"sla_dialog", screenshots::slaDialog},
    {"online_space_normal", [] { return screenshots::onlineSpace(1536LL << 20, 5LL << 30); }},
    {"online_space_yellow", [] { return screenshots::onlineSpace(4300LL << 20, 5LL << 30); }},
    {"online_space_red", [] { return screenshots::onlineSpace(5000LL << 20, 5LL << 30); }},
    {"online_space_unlimited", [] { return screenshots::onlineSpace(1536LL << 20, -1); }},
    {"online_progress_running", [] { return screenshots::onlineProgress(false); }},
    {"online_progress_errors", [] { return screenshots::onlineProgress(true); }},
    {"proxy_dialog", screenshots::proxyDialog},
    // The online panel's pages, the vault's online band, offer and dialog.
    {"online_panel_create", [] { return screenshots::onlinePanel(screenshots::PanelPage::Create); }},
    {"online_panel_login", [] { return screenshots::onlinePanel(screenshots::PanelPage::Login); }},
    {"online_panel_logged", [] { return screenshots::onlinePanel(screenshots::PanelPage::Logged); }},
    {"online_panel_visit", [] { return screenshots::onlinePanel(screenshots::PanelPage::Visit); }},
    {"online_offer", [] { return screenshots::onlineOffer(false); }},
    {"online_offer_visiting", [] { return screenshots::onlineOffer(true); }},
    {"online_logged_band", screenshots::onlineLoggedBand},
    {"vault_online_dialog", screenshots::vaultOnlineDialog},
    // The desktop notifier's prompts about the online service.
    {"popup_invitation",
     [] {
         return marketPopup("popup_invitation",
                            qx::core::OnlineBackupNotCreated5MarketNotifier::invitationText(
                                "QT_DESKTOP_MARKETNOTIF_ONLINE_CREATION",
                                shippedEdition()->getRedirectWebPage("whatisonline_orbeli", "EN")));
     },
     [] { return marketRegion("popup_invitation"); }},
    {"popup_quota",
     [] {
         return marketPopup("popup_quota", qx::core::AppActionController::translate(
                                               qx::core::OnlineBackupQuotaWarningMarketNotifier::tag));
     },
     [] { return marketRegion("popup_quota"); }},
    {"popup_reminder",
     [] {
         return marketPopup("popup_reminder",
                            qx::core::AppActionController::translate("QT_DESKTOP_BACKUP_NOMORE_USE"));
     },
     [] { return marketRegion("popup_reminder"); }},
    // The backup editions' login views: the login window with its PIN pad
    // (product line 2), the manager-launch password after a wrong one, the
    // owner card and the former-service notice.
    {"backup_login_window_pad", screenshots::backupLoginWindowPad, screenshots::backupLoginWindowPadRegion},
    {"manager_launch_password_error", screenshots::managerLaunchPasswordError},
    {"owner_card", screenshots::ownerCard},
    {"former_service_notice", screenshots::formerServiceNotice},
    // A vault restore's progress; the settings' second tab with the manager
    // offered, then installed; the vault's restore dialog; an online
    // edition's settings; Open with no program for the file.
    {"progress_restore_running", [] { return screenshots::restoreProgressSample(false); }},
    {"progress_restore_ended", [] { return screenshots::restoreProgressSample(true); }},
    {"settings_backup_tab_offer", [] { return screenshots::settingsBackupTabSample(false); }},
    {"settings_backup_tab_chooser", [] { return screenshots::settingsBackupTabSample(true); }},
    {"vault_restore_dialog", screenshots::vaultRestoreDialogSample},
    {"settings_online_edition", screenshots::onlineEditionSettingsSample},
    {"vault_open_no_program", screenshots::noProgramMessageSample},
    // Damaged vaults: a damaged catalogue, a vault whose settings do not
    // read chosen at login and its message, folders that lost their root.
    {"vault_damaged_catalogue", screenshots::damagedCatalogueMessage},
    {"vault_damaged_at_login", screenshots::damagedVaultAtLogin},
    {"vault_damaged_message", screenshots::damagedVaultMessage},
    {"vault_folder_damage", screenshots::folderDamageMessage},
};

// A text of the message table as the engine holds it: its escapes (\\, \t,
// \n, \r, \uXXXX) resolved.
QString unescaped(const QString& field)
{
    QString out;
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= field.size()) {
            out += c;
            continue;
        }
        const QChar e = field.at(++i);
        if (e == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (e == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (e == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (e == QLatin1Char('u') && i + 4 < field.size()) {
            out += QChar(field.mid(i + 1, 4).toUShort(nullptr, 16));
            i += 4;
        } else
            out += e;
    }
    return out;
}

// Adds a table's rows (KEY<TAB>value; '#' starts a comment line) to texts,
// leaving keys already there as they are.
void readTable(const QString& path, QHash<QString, QString>& texts)
{
    QFile table(path);
    if (!table.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (line.startsWith('#'))
            continue;
        const QList<QByteArray> columns = line.split('\t');
        const QString key = QString::fromUtf8(columns.at(0));
        if (columns.size() >= 2 && !texts.contains(key))
            texts.insert(key, unescaped(QString::fromUtf8(columns.at(1)).remove(QLatin1Char('\r'))));
    }
}

// The engine's texts resolved as the engine resolves them: every %NAME%
// first, then every $(NAME), each replaced by the named key's own resolved
// text; meta tags come before configuration keys, which come before
// messages. A name that is no key stays as written, so it shows.
class EngineTexts {
  public:
    EngineTexts()
    {
        readTable(QStringLiteral(QX_CONFIG_KEYS_FILE), m_texts);
        readTable(QStringLiteral(QX_MESSAGES_FILE), m_texts);
        // The shipped edition's product line, as the program starts the
        // engine with it; the program sets the alias itself.
        m_tags.insert(QStringLiteral("BRANDING"), QStringLiteral("LOCKVANEBRELLON"));
    }

    void setTag(const QString& tag, const QString& value)
    {
        if (value.isEmpty())
            m_tags.remove(tag);
        else
            m_tags.insert(tag, value);
    }

    // The key itself when it is no text, so that a missing one shows.
    QString translate(const QString& key) const
    {
        const QString* text = find(key);
        return text ? resolved(*text, 0) : key;
    }

  private:
    const QString* find(const QString& key) const
    {
        auto tag = m_tags.constFind(key);
        if (tag != m_tags.constEnd())
            return &tag.value();
        auto text = m_texts.constFind(key);
        return text != m_texts.constEnd() ? &text.value() : nullptr;
    }

    QString resolved(const QString& text, int depth) const
    {
        static const QRegularExpression percent(QStringLiteral("%([A-Za-z0-9_]+)%"));
        static const QRegularExpression dollar(QStringLiteral("\\$\\(([A-Za-z0-9_]+)\\)"));
        // A text that names itself stops here.
        if (depth > 16)
            return text;
        return replaced(replaced(text, percent, depth), dollar, depth);
    }

    QString replaced(const QString& text, const QRegularExpression& reference, int depth) const
    {
        QString out;
        int from = 0;
        QRegularExpressionMatchIterator it = reference.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QString* value = find(match.captured(1));
            out += text.mid(from, match.capturedStart() - from);
            out += value ? resolved(*value, depth + 1) : match.captured(0);
            from = match.capturedEnd();
        }
        return out + text.mid(from);
    }

    QHash<QString, QString> m_texts;
    QHash<QString, QString> m_tags;
};

// The fake engine answers texts with the engine's own English texts (the
// first two columns of its message table), their references resolved.
void answerEnglishTexts()
{
    auto texts = std::make_shared<EngineTexts>();
    qx::fake::setAnswer("qxAPP_SetMetaTag", [texts](const qx::fake::Call& call) {
        texts->setTag(QString::fromStdWString(call.args.at(0)), QString::fromStdWString(call.args.at(1)));
        return qx::fake::Answer();
    });
    qx::fake::setAnswer("qxAPP_Translate", [texts](const qx::fake::Call& call) {
        return qx::fake::Answer(texts->translate(QString::fromStdWString(call.args.at(0))).toStdWString());
    });
}

bool isOneColour(const QImage& image)
{
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

int photograph(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    for (const Screen& screen : kWindows) {
        std::unique_ptr<QWidget> window(screen.build());
        if (screen.region) {
            // The pop-ups fade in for a second.
            QTest::qWait(1500);
            const QRect r = screen.region();
            const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height());
            const QString file = folder + "/" + screen.name + ".png";
            if (r.isEmpty() || shot.isNull() || !shot.save(file, "PNG")) {
                std::fprintf(stderr, "screenshots: cannot save %s\n", qPrintable(file));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
            continue;
        }
        window->move(0, 0);
        window->show();
        // Bounded: Qt gives up after its default timeout.
        if (!QTest::qWaitForWindowExposed(window.get())) {
            std::fprintf(stderr, "screenshots: %s was never shown\n", screen.name);
            ++failures;
            continue;
        }
        QTest::qWait(200); // let the window paint once it is mapped
        const QPixmap shot = window->windowHandle()->screen()->grabWindow(window->winId());
        const QString file = folder + "/" + screen.name + ".png";
        if (shot.isNull() || !shot.save(file, "PNG")) {
            std::fprintf(stderr, "screenshots: cannot save %s\n", qPrintable(file));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(file));
    }
    return failures == 0 ? 0 : 1;
}

int verify(const QString& folder)
{
    int failures = 0;
    for (const Screen& screen : kWindows) {
        std::unique_ptr<QWidget> window(screen.build());
        if (!screen.region)
            window->show();
        const QSize size = screen.region ? screen.region().size() : window->size();
        const QString file = folder + "/" + screen.name + ".png";
        const QImage image(file);
        if (image.isNull()) {
            std::fprintf(stderr, "verify: %s is missing or not an image\n", qPrintable(file));
            ++failures;
        } else if (image.size() != size) {
            std::fprintf(stderr, "verify: %s is %dx%d, the window %dx%d\n", qPrintable(file), image.width(),
                         image.height(), size.width(), size.height());
            ++failures;
        } else if (isOneColour(image)) {
            std::fprintf(stderr, "verify: %s is one colour\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("verified %s (%dx%d)\n", qPrintable(file), size.width(), size.height());
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const bool verifying = argc == 3 && QByteArray(argv[1]) == "--verify";
    if (!verifying && argc != 2) {
        std::fprintf(stderr, "usage: %s [--verify] <folder>\n", argv[0]);
        return 2;
    }
    // Without a display the check runs offscreen (a screen of 800x600).
    if (verifying && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    qx::core::setUpApplication(application);
    answerEnglishTexts();
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    return verifying ? verify(folder) : photograph(folder);
}
