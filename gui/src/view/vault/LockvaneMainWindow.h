#pragma once
// The vault edition's main window, made once a vault is open: the vault's
// folders and files (LockvaneFileListWidget) under the path bar with the
// add and about buttons, and the online band at the bottom. Beside it lives
// the desktop drop box (VaultBox), whose menu drives most commands; the
// window owns the vault's item controller (MainControllerLockvane), the
// please-wait pop-up, the tutorial and a modal password re-entry window.
//
// Visibility: the vault is hidden when the window and the drop box are both
// hidden. slot_showHideLockvane (the tray's entry, the box's close button)
// toggles, following the drop box; from the hidden state only after the
// password was typed again in the re-entry window (a second toggle while it
// is open cancels it). Every change is announced with signal_showHide(shown,
// announce): (true, true) before asking for the password, (false, false)
// when it was not given, (new state, true) after a change. Hiding the window
// hides the child windows that are open (online dialog, please-wait, about
// box, campaign page) and showing it brings them back; the tutorial (when
// it is to be shown) and the progress window follow the vault. The window's
// own close button hides the whole vault.
//
// On top: the box keeps Qt::Tool | Qt::FramelessWindowHint, plus
// Qt::WindowStaysOnTopHint while "alwaysOnTop" (ProfileSettings, stored at
// each change); showing the window then raises the box, else the window.
// The windows the main window opens are dialogs with it as parent.
//
// Please-wait: the pop-up of an add (with its Stop button, which reaches the
// item controller's stopAdding) stays until the item controller hides it;
// the list model's waits during it leave it as it is. It is not modal:
// drops and pastes onto the list and the drop box are taken (the item
// controller holds them until the add ends), every other input to the
// program's windows is refused as under the other, modal, waits.
//
// Commands: each opens a window or hands a request to the bridge and
// returns; the answers come back as signals. Only the add-files dialog, the
// restore dialog, the proxy settings and the password re-entry run a modal
// loop. A drop or paste without usable URLs shows the failed-drop warning
// and copies nothing. Web pages open only when their address is http(s).
//
// Texts: every visible text is a catalogue text; slot_localize sets them
// again. Pictures come from the edition's style sheet by the form's fixed
// object names.
//
// Threads: the GUI thread only.

#include "controller/OnlineBackupController.h"
#include "core/RequestResult.h"
#include "view/vault/PleaseWaitActionType.h"

#include <QDomElement>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Ui {
class LockvaneMainWindow;
}

class QMenu;

namespace qx {
namespace core {
class BackupActionController;
}
namespace controller {
class MainControllerLockvane;
}
namespace model {
class BackupOptionsModel;
class BackupProfileModel;
class RestoreModel;
} // namespace model
namespace view {
namespace widget {
class PathFinder;
}

class AboutWidget;
class AdvancedOptionsWidgetWindow;
class LockvaneFileListWidget;
class LockvaneOnlineDialog;
class MainWindowOnlineLogged;
class MainWindowOnlineNotLogged;
class MarketingCampaign;
class PleaseWaitLockvane;
class QxWindow;
class SyncLogDialog;
class TutorialDialog;
class VaultBox;

class LockvaneMainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit LockvaneMainWindow(bool vaultCreated);
    ~LockvaneMainWindow() override;

    void setVisible(bool visible) override;

    void centerScreen();
    void centerInMainScreen(QWidget* widget);
    void centerInMainScreen(QSharedPointer<QWidget> widget);
    void showActiveWindow();
    void hideChildrenWindows();
    void showPopupMenu(bool full);
    void openLogWidget();
    void doRestore(QSharedPointer<model::RestoreModel> restoreModel, const QString& rootId,
                   QSharedPointer<model::BackupOptionsModel> options);

    // The password re-entry window: the re-entry form in a frame without
    // header, footer, side lines or buttons; its form's match accepts it, a
    // close request rejects it.
    static QxWindow* makeSleepLoginWindow(QWidget* parent);

    // Tests and screenshots reach the parts by these.
    VaultBox* vaultBox() const { return vaultBox_.data(); }
    LockvaneFileListWidget* fileList() const;
    widget::PathFinder* pathFinder() const;
    PleaseWaitLockvane* pleaseWait() const { return pleaseWait_.data(); }
    TutorialDialog* tutorialDialog() const;
    QxWindow* sleepLoginWindow() const;
    AboutWidget* aboutWidget() const { return aboutWidget_.data(); }
    AdvancedOptionsWidgetWindow* advancedSettingsWindow() const;
    MarketingCampaign* marketingCampaign() const;
    LockvaneOnlineDialog* onlineDialog() const;
    SyncLogDialog* logWindow() const { return logWindow_.data(); }
    MainWindowOnlineNotLogged* onlineNotLoggedPanel() const { return onlineNotLoggedPanel_.data(); }
    MainWindowOnlineLogged* onlineLoggedPanel() const { return onlineLoggedPanel_.data(); }
    controller::MainControllerLockvane* mainController() const { return mainController_.data(); }
    bool isAlwaysOnTop() const { return alwaysOnTop_; }
    bool isTutorialShown() const { return showTutorial_; }

    // Tests: what runs the context menu at the pointer (null: QMenu::exec).
    typedef void (*MenuRunner)(QMenu* menu);
    static void setMenuRunnerForTesting(MenuRunner runner);

  signals:
    void signal_windowClosed();
    void signal_showHide(bool visible, bool announce);
    void signal_vaultBoxDropped(QList<QUrl> urls);
    void signal_disableSysTray();
    void signal_enableSysTray();
    void signal_launchOnlineBackupAction();
    void signal_restoreEnded();
    void signal_sendSystrayMessage(QString text);

  public slots:
    void slot_showHideLockvane();
    void slot_changeOnlineState(bool logged, qx::online::onlineError_t error);
    void slot_openProxySettings();

  private slots:
    void slot_actionAddFiles();
    void slot_actionShowHideBox();
    void slot_actionShowHideScreen();
    void slot_actionDisplayTop(bool top);
    void slot_actionAbout();
    void slot_actionFAQ();
    void slot_actionUpdate();
    void slot_actionTutorial();
    void slot_openOnlineDialog();
    void slot_openAdvancedSettings();
    void slot_openMarketingWidget(const QStringList& campaigns);
    void slot_localize();
    void slot_showPleaseWait(qx::view::PleaseWaitActionType pAction = PleaseWaitSimple);
    void slot_hidePleaseWait();
    // The list model's end of a listing: hides a simple wait, never an add's.
    void slot_hideListingWait();
    void slot_editPleaseWaitRemainingFiles(QString text);
    void slot_showPopupMenu();
    void slot_showPaste();
    void slot_reactiveUpdate();
    void slot_urlErrorDropped();
    void slot_stopButtonClicked(qx::view::PleaseWaitActionType pActionType);
    void slot_showSimplePleaseWait();
    void slot_setTutorialDisplay(bool notShow);
    void slot_openRestore();
    void slot_stopRestore();
    void slot_closeLogs(bool goOn);
    void slot_start();
    void slot_learnMore();
    void slot_closeTutorial();
    void slot_relogCurrentUser(QString country);
    void slot_ManagerInstallEnded(bool success, QString text);
    void slot_dropFileOnline(QList<QUrl> urls);
    void slot_processOnlineBackupDrop(const QDomElement& element, qx::core::lastRequestType_t kind);
    void slot_onlineOptionsAccepted();
    void slot_onlineOptionsRejected();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void openRedirectPage(const QString& key);

    Ui::LockvaneMainWindow* ui_;
    bool alwaysOnTop_;
    bool onlineDialogWasVisible_;
    bool pleaseWaitWasVisible_;
    bool marketingWasVisible_;
    bool aboutWasVisible_;
    bool onlineSupported_;
    bool showTutorial_;
    bool vaultBoxWasVisible_;
    // The pop-up shows an add's wait (with its Stop button).
    bool addWaiting_ = false;
    QSharedPointer<VaultBox> vaultBox_;
    QSharedPointer<MainWindowOnlineNotLogged> onlineNotLoggedPanel_;
    QSharedPointer<MainWindowOnlineLogged> onlineLoggedPanel_;
    QSharedPointer<AboutWidget> aboutWidget_;
    QPointer<LockvaneFileListWidget> fileListWidget_;
    QPointer<LockvaneOnlineDialog> onlineDialog_;
    QPointer<AdvancedOptionsWidgetWindow> advancedSettingsWindow_;
    QPointer<MarketingCampaign> marketingCampaign_;
    QPointer<TutorialDialog> tutorialDialog_;
    QSharedPointer<SyncLogDialog> logWindow_;
    QSharedPointer<model::BackupProfileModel> profileModel_;
    QSharedPointer<controller::OnlineBackupController> onlineBackupController_;
    QSharedPointer<core::BackupActionController> backupActionController_;
    QSharedPointer<controller::MainControllerLockvane> mainController_;
    QSharedPointer<PleaseWaitLockvane> pleaseWait_;
    QPointer<widget::PathFinder> pathFinder_;
    QPointer<QxWindow> sleepLoginWindow_;
};

} // namespace view
} // namespace qx
