/*
 * Builds the tray menu from action_t values, tracks what its labels depend on, and shows balloons
 * and an animated icon. newEntry combines the label key, signature and icon of a value into an
 * entry, which then fires a tray signal or slot. The state setters find an entry by its current
 * label key before they change the flag behind that key, then relabel it. Balloons read the same
 * flags to decide whether to appear and whether a click asks for the window.
 */
#include "view/tray/SysTray.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "view/tray/ActionFactory.h"
#include "view/tray/NotificationPoolManager.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QTimer>

namespace qx {
namespace view {

namespace {

QString trayText(const QString& key)
{
    return core::AppActionController::translate(key);
}

// Both texts are plain strings: the compiler does not check the signatures, so a renamed signal or
// slot has to be renamed here too.
struct ActionRow {
    const char* signal; // a signal or slot of the tray
    const char* icon;
};

// Indexed by action_t; the label keys of 1-3, 13 and 16 follow the tray's
// state (getActionTag).
const ActionRow kActions[] = {
    {"", ""},
    {"signal_actionHideBox()", ""},
    {"signal_actionHideBox()", ""},
    {"signal_actionHideBox()", ""},
    {"slot_toggledDisplayTop()", ""},
    {"slot_toggledDisplayTop()", ""},
    {"signal_update()", ""},
    {"signal_openAbout()", ":/res/images/Backup/combo-box-about.png"},
    {"signal_update()", ":/res/images/Backup/combo-box-upload.png"},
    {"signal_openTutorial()", ":/res/images/Backup/combo-box-faq.png"},
    {"signal_openTutorial()", ""},
    {"signal_quitApplication()", ":/res/images/Backup/combo-box-exit.png"},
    {"signal_importProfile()", ""},
    {"slot_showBalloon()", ""},
    {"signal_changeProfile()", ":/res/images/Backup/combo-box-profile.png"},
    {"signal_newProfile()", ""},
    {"signal_showHide()", ""},
    {"signal_goOnline()", ""},
    {"signal_openSettings()", ""},
    {"signal_openSupport()", ""},
    {"signal_openProxySettings()", ""},
    {"", ""},
    {"signal_cancelDroppedFilesUpload()", ""},
    {"signal_openRestore()", ""},
    {"signal_openScheduler()", ""},
};

bool knownAction(action_t action)
{
    // Guards the index into kActions, whose 25 rows run from 0 to 24; 0 is refused too, since a
    // separator has neither signature nor icon.
    return action >= ACTION_DROP_BOX_1 && action <= ACTION_SCHEDULER;
}

// -1 leaves the question to the session bus; 1 forces yes, and any other value from 0 up forces
// no.
int statusNotifierAnswer = -1;

} // namespace

SysTray::SysTray(const QString& iconPath, QWidget* parent) : QSystemTrayIcon(parent)
{
    qRegisterMetaType<SysTrayType>("qx::view::SysTrayType");
    qRegisterMetaType<action_t>("qx::view::action_t");
    menu_ = new QMenu(parent);
    setContextMenu(menu_);
    setIcon(QIcon(iconPath));
    savedIcon_ = icon();
    setVisible(true);
    setToolTip(trayText(QStringLiteral("PRODUCTNAME")));
    const auto edition = branding::BrandingSingleton::getBranding();
    notifierActivated_ = (edition->isBackupDesktop() || edition->isLockvane())
                             ? core::DesktopSettings::isNotifierActivated()
                             : false;
    activeWindowVisible_ = true;
    dropWidgetVisible_ = false;
    normalIcon_ = new QIcon(edition->getSysTrayIconNormal());
    noProfileIcon_ = new QIcon(edition->getSysTrayIconNoProfile());
    animationFrame_ = 1;
    poolManager_ = new NotificationPoolManager(this, 5000);
    slot_localize();
    animationTimer_ = new QTimer(this);
    connect(animationTimer_, &QTimer::timeout, this, &SysTray::slot_nextAnimeIcon);
}

// The menu's parent is the widget given to the constructor, not the tray, and the two icons have
// no parent, so all three are deleted by hand.
SysTray::~SysTray()
{
    delete menu_; // the sub-menu is its child
    delete normalIcon_;
    delete noProfileIcon_;
}

NotificationPoolManager* SysTray::poolManager() const
{
    return poolManager_.data();
}

bool SysTray::isStatusNotifierItem()
{
    // The forced answer comes before the cached one, so going back to -1 reuses an answer already
    // got from the bus without a new query.
    if (statusNotifierAnswer >= 0)
        return statusNotifierAnswer == 1;
    // Qt's own condition for driving the icon over D-Bus: a watcher service
    // that has a host registered.
    static const bool answer = [] {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface())
            return false;
        const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
        if (!bus.interface()->isServiceRegistered(service))
            return false;
        QDBusInterface watcher(service, QStringLiteral("/StatusNotifierWatcher"), service, bus);
        return watcher.property("IsStatusNotifierHostRegistered").toBool();
    }();
    return answer;
}

void SysTray::setStatusNotifierItemForTesting(int answer)
{
    statusNotifierAnswer = answer;
}

// The key is both the label to translate and the identity findEntry searches by. Values that share
// a key, such as 6 and 8, cannot be told apart in a built menu.
QString SysTray::getActionTag(action_t action) const
{
    switch (action) {
    case ACTION_DROP_BOX_1:
    case ACTION_DROP_BOX_2:
    case ACTION_DROP_BOX:
        return dropWidgetVisible_ ? QStringLiteral("QT_OB_HIDE_DROP_WIDGET") : QStringLiteral("QT_OB_SHOW_DROP_WIDGET");
    case ACTION_DISPLAY_TOP_4:
    case ACTION_DISPLAY_TOP:
        return QStringLiteral("QT_QJ_DISPLAY_TOP");
    case ACTION_UPDATE_6:
    case ACTION_UPDATE:
        return QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_UPDATE_BTN");
    case ACTION_ABOUT:
        return QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN");
    case ACTION_TUTORIAL:
    case ACTION_TUTORIAL_10:
        return QStringLiteral("QT_SYNC_MENU_TUTORIAL");
    case ACTION_QUIT:
        return QStringLiteral("QT_BACKUP_BCKP_G_EXIT");
    case ACTION_IMPORT:
        return QStringLiteral("MENU_EDIT_IMPORT");
    case ACTION_NOTIFICATIONS:
        return notifierActivated_ ? QStringLiteral("QT_BACKUP_BCKP_DISABLE_NOTIFICATION")
                                  : QStringLiteral("QT_BACKUP_BCKP_ENABLE_NOTIFICATION");
    case ACTION_CHANGE_PROFILE:
        return QStringLiteral("QT_BACKUP_BCKP_LOGO_CHANGE_PROFILE_TOOLTIP");
    case ACTION_NEW_PROFILE:
        return QStringLiteral("QT_BACKUP_BCKP_PROFILE_CREATE_PROFILE");
    case ACTION_SHOW_HIDE:
        return activeWindowVisible_ ? QStringLiteral("QT_SYNC_IHM_DIALOG_HIDE") : QStringLiteral("QT_SYNC_IHM_DIALOG_SHOW");
    case ACTION_GO_ONLINE:
        return QStringLiteral("QT_BACKUP_BCKP_ONLINE_SETTINGS_ACCESS_DATA");
    case ACTION_SETTINGS:
        return QStringLiteral("QT_BACKUP_BCKP_ONLINE_ONLINE_SETTINGS_BUTTON");
    case ACTION_SUPPORT:
        return QStringLiteral("QT_BCKP_MENU_SUPPORT");
    case ACTION_PROXY_SETTINGS:
        return QStringLiteral("QT_PROXY_SETTINGS");
    case ACTION_UPLOADER:
        return QStringLiteral("UPLOADERNAME");
    case ACTION_CANCEL_DROP:
        return QStringLiteral("QT_OB_CANCEL_DROP");
    case ACTION_RESTORE:
        return QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE");
    case ACTION_SCHEDULER:
        return QStringLiteral("QT_SCHEDULER");
    default:
        return QString();
    }
}

QString SysTray::getActionSignal(action_t action) const
{
    return knownAction(action) ? QLatin1String(kActions[action].signal) : QString();
}

QString SysTray::getIconByTag(action_t action) const
{
    return knownAction(action) ? QLatin1String(kActions[action].icon) : QString();
}

QAction* SysTray::newEntry(action_t action)
{
    // Held in a local so that the pointer from constData stays valid during the call below.
    const QByteArray member = getActionSignal(action).toLatin1();
    QAction* entry = ActionFactory::newAction(static_cast<QObject*>(this), getActionTag(action), QString(),
                                              getIconByTag(action), this,
                                              member.isEmpty() ? nullptr : member.constData());
    entries_.append(entry);
    return entry;
}

void SysTray::setMenu(const QList<action_t>& actions, bool flag)
{
    // Set before any entry is made, because newEntry reads it through getActionTag: with flag
    // true, value 3 gets the hide label.
    dropWidgetVisible_ = flag;
    // The replaced entries may be the one whose triggered() runs this
    // rebuild: they go once control is back in the event loop.
    menu_->clear();
    for (QAction* entry : entries_)
        entry->deleteLater();
    entries_.clear();
    displayTopAction_ = nullptr;
    // QMenu::clear only takes the sub-menu out of the menu and does not delete it, so it is
    // released separately.
    if (subMenu_) {
        subMenu_->deleteLater();
        subMenu_ = nullptr;
    }
    // Dropped here and made again at the end, so that however often the menu is rebuilt, one click
    // on the icon runs iconActivated once.
    if (activationConnected_) {
        disconnect(this, &QSystemTrayIcon::activated, this, &SysTray::iconActivated);
        activationConnected_ = false;
    }
    for (action_t value : actions) {
        if (value == ACTION_SEPARATOR) {
            menu_->addSeparator();
        } else if (value == ACTION_UPLOADER) {
            QAction* box = newEntry(ACTION_DROP_BOX);
            QAction* top = newEntry(ACTION_DISPLAY_TOP);
            QAction* cancel = newEntry(ACTION_CANCEL_DROP);
            top->setCheckable(true);
            // setChecked emits toggled() but not triggered(), so setting the initial tick does not
            // count as a choice by the user.
            top->setChecked(flag);
            displayTopAction_ = top;
            subMenu_ = menu_->addMenu(trayText(QStringLiteral("UPLOADERNAME")));
            subMenu_->addAction(box);
            subMenu_->addAction(top);
            subMenu_->addAction(cancel);
            // menu_ survives rebuilds, so one connection serves every later sub-menu.
            if (!aboutToShowConnected_) {
                connect(menu_, &QMenu::aboutToShow, this, &SysTray::updateSubMenuLabelWorkaround);
                aboutToShowConnected_ = true;
            }
        } else {
            menu_->addAction(newEntry(value));
        }
    }
    connect(this, &QSystemTrayIcon::activated, this, &SysTray::iconActivated);
    activationConnected_ = true;
}

QAction* SysTray::findEntry(QMenu* menu, action_t action) const
{
    if (!menu)
        return nullptr;
    const QString key = getActionTag(action);
    for (QAction* entry : menu->actions())
        if (entry->property("texttag").toString() == key)
            return entry;
    return nullptr;
}

void SysTray::relabel(QAction* entry, action_t action)
{
    const QString key = getActionTag(action);
    entry->setProperty("texttag", key);
    entry->setText(trayText(key));
}

// The entry still carries the key of the old state, so it is looked up first. Going from shown to
// hidden, the search uses QT_SYNC_IHM_DIALOG_HIDE, the flag turns false, and relabel stores
// QT_SYNC_IHM_DIALOG_SHOW. Without such an entry only the flag changes.
void SysTray::setActiveWinwdowVisible(bool visible)
{
    if (QAction* entry = findEntry(menu_, ACTION_SHOW_HIDE)) {
        activeWindowVisible_ = visible;
        relabel(entry, ACTION_SHOW_HIDE);
    }
    activeWindowVisible_ = visible;
}

void SysTray::slot_showBalloon()
{
    // The switch flips only when the menu holds its entry; otherwise the value in force is stored
    // again.
    if (QAction* entry = findEntry(menu_, ACTION_NOTIFICATIONS)) {
        notifierActivated_ = !notifierActivated_;
        relabel(entry, ACTION_NOTIFICATIONS);
    }
    core::DesktopSettings::setNotifierStatus(notifierActivated_);
}

void SysTray::setVaultBoxVisible(bool visible)
{
    // The entry may sit in the menu itself or in the uploader sub-menu. A lookup without a match
    // leaves the flag alone, so the second one still searches by the old key.
    if (QAction* entry = findEntry(menu_, ACTION_DROP_BOX)) {
        dropWidgetVisible_ = visible;
        relabel(entry, ACTION_DROP_BOX);
    }
    if (QAction* entry = findEntry(subMenu_, ACTION_DROP_BOX)) {
        dropWidgetVisible_ = visible;
        relabel(entry, ACTION_DROP_BOX);
    }
    dropWidgetVisible_ = visible;
}

void SysTray::setEnabledMenuItem(action_t action, bool enabled)
{
    if (QAction* entry = findEntry(menu_, action))
        entry->setEnabled(enabled);
    if (QAction* entry = findEntry(subMenu_, action))
        entry->setEnabled(enabled);
}

void SysTray::setEnabledSubMenu(bool enabled)
{
    if (subMenu_)
        subMenu_->setEnabled(enabled);
}

// The animation timer is an object of its own and is not blocked, so a running animation goes on
// while the tray is disabled.
void SysTray::setEnable(bool enabled)
{
    menu_->setEnabled(enabled);
    blockSignals(!enabled);
}

void SysTray::slot_localize()
{
    for (QAction* entry : menu_->actions())
        entry->setText(trayText(entry->property("texttag").toString()));
    emit signal_languageChanged();
}

// slot_localize rewrites the text of each entry in the menu from its texttag, which the sub-menu's
// own entry lacks. This slot sets the title again, in the current language, whenever the menu is
// about to open.
void SysTray::updateSubMenuLabelWorkaround()
{
    if (subMenu_)
        subMenu_->setTitle(trayText(QStringLiteral("UPLOADERNAME")));
}

void SysTray::showBalloonMessage(const QString& text, SysTrayType type, int durationMs, QLayout* layout)
{
    if (!notifierActivated_ || !poolManager_)
        return;
    if (type == SYSTRAY_ONLINE || !activeWindowVisible_) {
        poolManager_->display(trayText(QStringLiteral("PRODUCTNAME")), text, type, durationMs, layout);
        if (!clickRouted_) {
            connect(poolManager_.data(), &NotificationPoolManager::signal_ballonClicked, this,
                    &SysTray::slot_callActiveWindowOnMouseClick, Qt::UniqueConnection);
            clickRouted_ = true;
        }
    } else if (type == SYSTRAY_INFORMATION) {
        poolManager_->display(trayText(QStringLiteral("PRODUCTNAME")), text, SYSTRAY_INFORMATION, durationMs, layout);
    }
}

void SysTray::showSystemBalloon(const QString& text)
{
    showMessage(trayText(QStringLiteral("PRODUCTNAME")), text, QSystemTrayIcon::Information, 3000);
}

void SysTray::showNoMansLandMessage()
{
    // Marking the window hidden first makes showBalloonMessage take the branch that routes the
    // click, so clicking the pop-up asks for the window again.
    setActiveWinwdowVisible(false);
    const QString text = trayText(QStringLiteral("QT_BACKUP_BCKP_PROFILE_EMPTY_WARNING"));
    if (notifierActivated_)
        showBalloonMessage(text, SYSTRAY_INFORMATION, 5000);
    else
        showSystemBalloon(text);
}

void SysTray::showHiddenMessage()
{
    setActiveWinwdowVisible(false);
    const QString text = trayText(QStringLiteral("QT_BACKUP_BCKP_NOTIFICATION_MINIMIZE"));
    // Here the edition decides, not the switch: with support but notifications switched off
    // nothing appears, since showBalloonMessage returns early.
    if (branding::BrandingSingleton::getBranding()->isNotificationSytemSupported())
        showBalloonMessage(text, SYSTRAY_INFORMATION, 5000);
    else
        showSystemBalloon(text);
}

void SysTray::setIconState(bool profileOpen)
{
    setIcon(profileOpen ? *normalIcon_ : *noProfileIcon_);
    // Also replaces the icon that slot_stopAnimation restores, so a profile change during an
    // animation is not undone when the animation ends.
    savedIcon_ = icon();
}

QAction* SysTray::getActionByTag(action_t action, QWidget* parent, QObject* receiver)
{
    switch (action) {
    case ACTION_ABOUT:
        return ActionFactory::actionAbout(parent, receiver);
    case ACTION_QUIT:
        return ActionFactory::actionQuit(parent, receiver);
    case ACTION_IMPORT:
        return ActionFactory::actionImport(parent, receiver);
    case ACTION_NOTIFICATIONS:
        return ActionFactory::actionDisableEnableNotif(parent, receiver, notifierActivated_);
    case ACTION_CHANGE_PROFILE:
        return ActionFactory::actionChangeProfile(parent, receiver);
    case ACTION_NEW_PROFILE:
        return ActionFactory::actionNewProfile(parent, receiver);
    case ACTION_SHOW_HIDE:
        return ActionFactory::actionShowHide(parent, receiver, activeWindowVisible_);
    default:
        return new QAction(this);
    }
}

void SysTray::slot_startAnimation()
{
    ++animationCount_;
    // Only the start that finds the animation idle saves the icon; a later one would save a frame
    // instead. The first frame appears after one second, at the first tick.
    if (!animationRunning_) {
        savedIcon_ = icon();
        animationTimer_->start(1000);
        animationRunning_ = true;
    }
}

void SysTray::slot_nextAnimeIcon()
{
    const QStringList frames = branding::BrandingSingleton::getBranding()->getAnimatedSysTrayIcon();
    // animationFrame_ counts from 1: three frames give 1, 2, 3, 1. A number past the end of the
    // list draws nothing and returns to 1, which also covers an empty list.
    if (animationFrame_ <= frames.size())
        setIcon(QIcon(frames.at(animationFrame_ - 1)));
    ++animationFrame_;
    if (animationFrame_ > frames.size())
        animationFrame_ = 1;
}

void SysTray::slot_stopAnimation()
{
    // Never falls below 0, so a surplus stop cannot cancel a later start. After two starts the
    // first stop leaves 1 and the frames run on; the second reaches 0 and restores the icon.
    animationCount_ = qMax(animationCount_ - 1, 0);
    if (animationRunning_ && animationCount_ == 0) {
        animationTimer_->stop();
        animationFrame_ = 1;
        animationRunning_ = false;
        setIcon(savedIcon_);
    }
}

void SysTray::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    const QSystemTrayIcon::ActivationReason showHide =
        isStatusNotifierItem() ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick;
    if (reason == showHide)
        emit signal_showHide();
}

void SysTray::slot_callActiveWindowOnMouseClick(SysTrayType pType)
{
    // signal_showHide asks for a change in either direction, so it is sent only while the window
    // is hidden; otherwise it would ask to hide it.
    if (!activeWindowVisible_) {
        setActiveWinwdowVisible(true);
        emit signal_showHide();
    }
    if (pType == SYSTRAY_ONLINE)
        emit signal_showOnlineTab();
}

void SysTray::slot_toggledDisplayTop()
{
    // Null unless the menu has the uploader sub-menu. Qt switches a checkable entry before it
    // emits triggered(), so isChecked already gives the new state.
    if (displayTopAction_)
        emit signal_actionDisplayTop(displayTopAction_->isChecked());
}

} // namespace view
} // namespace qx
