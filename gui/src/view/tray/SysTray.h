#pragma once
// The program's tray icon, one per process (made by the application flow
// controller and kept until the process ends): its context menu, which the
// flow controllers fill from lists of action_t values; the menu's choices
// relayed as signals; the icon's animation while work runs; and the
// program's notifications, shown as pop-ups beside the icon
// (NotificationPoolManager) or, in two fall-back cases, as system balloons.
// Every text is a catalogue text (AppActionController::translate).
//
// Menus. setMenu(list, flag) rebuilds the menu from action_t values (0 a
// separator, 21 the uploader sub-menu holding 3, 5 and 22). Every entry is
// an ActionFactory entry owned by the tray whose "texttag" property holds
// its label key; entries are found again by that key (getActionTag). The
// entries and the sub-menu a rebuild replaces are released with
// deleteLater, so a rebuild may run inside a chosen entry's triggered().
// The labels of 16, 13 and 1-3 follow the active window's visibility, the
// notifications switch and the drop box's visibility.
//
// Clicks on the icon. Where Qt drives the icon as a StatusNotifierItem (a
// status-notifier host is registered on the session bus) a click arrives as
// Trigger and never as DoubleClick, so there Trigger asks to show or hide
// the active window (signal_showHide); under XEmbed a double click does.
// Either reaction exists only after the first setMenu.
//
// Notifications. showBalloonMessage shows nothing while notifications are
// switched off (action 13, stored in the desktop settings as "notification"
// "on"/"off"; only desktop and vault editions read the stored switch, the
// others start with it off); kinds 1 and 2 are dropped while the active
// window is shown, kind 0 is shown without routing its click, and kind 3,
// or any kind while the window is hidden, is shown with its click routed to
// slot_callActiveWindowOnMouseClick (show the window, and for kind 3 ask for
// the online tab).
//
// Animation. slot_startAnimation and slot_stopAnimation are counted: the
// frames (the edition's list, read on every tick, one per second) run
// until as many stops as starts arrived; then the icon shown before the
// first start comes back.
//
// setEnable(false) disables the menu and blocks every signal of the tray
// (its own and the icon's activation) until setEnable(true).
//
// Threads: the GUI thread only.

#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

class QAction;
class QLayout;
class QMenu;
class QTimer;

namespace qx {
namespace view {

class NotificationPoolManager;

// Menu commands; in a list given to setMenu 0 is a separator and 21 the
// uploader sub-menu.
enum action_t : int {
    ACTION_SEPARATOR = 0,
    ACTION_DROP_BOX_1 = 1,
    ACTION_DROP_BOX_2 = 2,
    ACTION_DROP_BOX = 3,
    ACTION_DISPLAY_TOP_4 = 4,
    ACTION_DISPLAY_TOP = 5,
    ACTION_UPDATE_6 = 6,
    ACTION_ABOUT = 7,
    ACTION_UPDATE = 8,
    ACTION_TUTORIAL = 9,
    ACTION_TUTORIAL_10 = 10,
    ACTION_QUIT = 11,
    ACTION_IMPORT = 12,
    ACTION_NOTIFICATIONS = 13,
    ACTION_CHANGE_PROFILE = 14,
    ACTION_NEW_PROFILE = 15,
    ACTION_SHOW_HIDE = 16,
    ACTION_GO_ONLINE = 17,
    ACTION_SETTINGS = 18,
    ACTION_SUPPORT = 19,
    ACTION_PROXY_SETTINGS = 20,
    ACTION_UPLOADER = 21,
    ACTION_CANCEL_DROP = 22,
    ACTION_RESTORE = 23,
    ACTION_SCHEDULER = 24
};

// The kind of a notification.
enum SysTrayType : int {
    SYSTRAY_INFORMATION = 0, // an operation ended; the program runs on in the tray
    SYSTRAY_ERROR = 1,       // an operation ended with errors
    SYSTRAY_WARNING = 2,     // interrupted, device unplugged, vault locked
    SYSTRAY_ONLINE = 3       // prompts about the online service
};

class SysTray : public QSystemTrayIcon {
    Q_OBJECT

  public:
    SysTray(const QString& iconPath, QWidget* parent = nullptr);
    ~SysTray() override;

    void setMenu(const QList<action_t>& actions, bool flag);
    void setActiveWinwdowVisible(bool visible);
    void setVaultBoxVisible(bool visible);
    void setEnabledMenuItem(action_t action, bool enabled);
    void setEnabledSubMenu(bool enabled);
    void setEnable(bool enabled);
    // The layout, when given, goes into the pop-up (which then owns it).
    void showBalloonMessage(const QString& text, SysTrayType type, int durationMs, QLayout* layout = nullptr);
    void showNoMansLandMessage();
    void showHiddenMessage();
    void setIconState(bool profileOpen);

    // The three tables of action_t: label key, the signature of what the
    // entry triggers (a signal or slot of the tray), icon resource. A value
    // outside 1-24 answers empty texts.
    QString getActionTag(action_t action) const;
    QString getActionSignal(action_t action) const;
    QString getIconByTag(action_t action) const;
    // A new entry from ActionFactory's builders for 7, 11-16 (parent and
    // receiver as given); for any other value an empty entry of the tray.
    QAction* getActionByTag(action_t action, QWidget* parent, QObject* receiver);

    QMenu* menu() const { return menu_; }
    QMenu* subMenu() const { return subMenu_; }
    NotificationPoolManager* poolManager() const;
    bool isNotifierActivated() const { return notifierActivated_; }
    bool isAnimationRunning() const { return animationRunning_; }
    int animationCount() const { return animationCount_; }

    // Whether clicks arrive as a StatusNotifierItem's (Trigger only): Qt's
    // own test, made once per process. Tests may set the answer (-1: ask).
    static bool isStatusNotifierItem();
    static void setStatusNotifierItemForTesting(int answer);

  public slots:
    void slot_localize();
    void slot_startAnimation();
    void slot_stopAnimation();
    void updateSubMenuLabelWorkaround();

  private slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void slot_showBalloon();
    void slot_callActiveWindowOnMouseClick(qx::view::SysTrayType pType);
    void slot_nextAnimeIcon();
    void slot_toggledDisplayTop();

  signals:
    void signal_showHide();
    void signal_newProfile();
    void signal_changeProfile();
    void signal_importProfile();
    void signal_quitApplication();
    void signal_openAbout();
    void signal_goOnline();
    void signal_openSettings();
    void signal_openSupport();
    void signal_update();
    void signal_openTutorial();
    void signal_openProxySettings();
    void signal_languageChanged();
    void signal_showOnlineTab();
    void signal_actionDisplayTop(bool checked);
    void signal_actionHideBox();
    void signal_cancelDroppedFilesUpload();
    void signal_openRestore();
    void signal_openScheduler();

  private:
    QAction* newEntry(action_t action);
    // The first entry of the menu whose "texttag" is the key of the action.
    QAction* findEntry(QMenu* menu, action_t action) const;
    void relabel(QAction* entry, action_t action);
    void showSystemBalloon(const QString& text);

    bool activeWindowVisible_ = true;
    bool notifierActivated_ = false;
    bool animationRunning_ = false;
    bool dropWidgetVisible_ = false;
    int animationCount_ = 0;
    int animationFrame_ = 1;
    QAction* displayTopAction_ = nullptr;
    QIcon* normalIcon_ = nullptr;
    QIcon* noProfileIcon_ = nullptr;
    QIcon savedIcon_;
    QMenu* menu_ = nullptr;
    QMenu* subMenu_ = nullptr;
    QPointer<NotificationPoolManager> poolManager_;
    QTimer* animationTimer_ = nullptr;
    bool activationConnected_ = false;
    bool aboutToShowConnected_ = false;
    bool clickRouted_ = false;
    // The entries of the menu now shown (those a rebuild releases).
    QList<QAction*> entries_;
};

} // namespace view
} // namespace qx

Q_DECLARE_METATYPE(qx::view::SysTrayType)
Q_DECLARE_METATYPE(qx::view::action_t)
