/*
 * Turns catalogue keys, resource pictures and a slot signature into finished QAction entries. A
 * command builder hands its constants to newAction directly, or goes through plain (one key, no
 * picture) or brandedButton (pictures of the current edition); all three ways end in build, which
 * fills in the action and connects it. Nothing is remembered between calls except the constant
 * marker that translated compares catalogue answers with. Slots are found by name at run time, so
 * renaming one in a receiver silences its entry without a compile error.
 */
#include "view/tray/ActionFactory.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"

#include <QAction>
#include <QIcon>
#include <QMetaMethod>
#include <QPixmap>

namespace qx {
namespace view {

namespace {

// The receiver's method named by a signature, with or without the code
// digit that Qt's SLOT and SIGNAL macros put in front.
QMetaMethod methodOf(const QObject* receiver, const char* member)
{
    // Works on a copy because the prefix may have to be cut off. No C++ method name starts with a
    // digit, so the cut can't damage a plain signature: "1slot_actionQuit()" and
    // "slot_actionQuit()" both end as the latter.
    QByteArray signature(member);
    if (!signature.isEmpty() && (signature.at(0) == '1' || signature.at(0) == '2'))
        signature.remove(0, 1);
    // indexOfMethod compares exact text, so the signature is first brought to Qt's normal form,
    // without surplus spaces. The search covers inherited methods too, but only those known to the
    // meta-object system, such as slots and signals.
    const int index = receiver->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()));
    // An unknown signature gives an invalid QMetaMethod, which build tests before it connects.
    return index < 0 ? QMetaMethod() : receiver->metaObject()->method(index);
}

// Catalogue text for tips, where a missing entry must become an empty string instead of the
// marker.
QString translated(const QString& key)
{
    // An empty key means that no tip is wanted, so the catalogue isn't asked at all.
    if (key.isEmpty())
        return QString();
    const QString text = core::AppActionController::translate(key);
    return text == ActionFactory::unknownText() ? QString() : text;
}

// Fills in an action that newAction has just created and returns the same pointer, so the calls
// can be chained.
QAction* build(QAction* action, const QString& textKey, const QString& tooltipKey, const QString& iconPath,
               QObject* receiver, const char* member, const QString& activeIconPath)
{
    // The entry's text is taken as the catalogue gives it, without the marker check that the tips
    // go through.
    action->setText(core::AppActionController::translate(textKey));
    action->setProperty("texttag", textKey);
    // Looked up once and used for both the status tip and the tool tip, so the two are equal when
    // the action is built.
    const QString tip = translated(tooltipKey);
    action->setStatusTip(tip);
    action->setProperty("tooltipTag", tooltipKey);
    // With an empty tip, QAction::toolTip() falls back to the action's own text.
    action->setToolTip(tip);
    if (!iconPath.isEmpty()) {
        // Both pictures must be in the icon before setIcon, since the action keeps its own copy of
        // it.
        QIcon icon;
        icon.addPixmap(QPixmap(iconPath), QIcon::Normal, QIcon::Off);
        // Without an active picture QIcon derives the highlighted look from the normal one.
        if (!activeIconPath.isEmpty())
            icon.addPixmap(QPixmap(activeIconPath), QIcon::Active, QIcon::Off);
        action->setIcon(icon);
    }
    // A null receiver or member is allowed and gives an unconnected entry that the caller can
    // connect itself.
    if (receiver && member) {
        // The QMetaMethod form of connect takes a method chosen at run time. triggered() carries a
        // bool, which slots without parameters, such as those named by the builders below, simply
        // don't receive.
        const QMetaMethod method = methodOf(receiver, member);
        if (method.isValid())
            QObject::connect(action, QMetaMethod::fromSignal(&QAction::triggered), receiver, method);
    }
    // On macOS Qt otherwise guesses a role from the text and may move entries such as quit, about
    // or settings into the application menu.
    action->setMenuRole(QAction::NoRole);
    return action;
}

// The glowing highlight picture exists in one edition only.
QAction* brandedButton(QWidget* parent, QObject* receiver, const char* textKey, const char* tooltipKey,
                       const char* picture, const char* slot)
{
    // The edition is asked on each call, so nothing about it is cached here.
    const auto edition = branding::BrandingSingleton::getBranding();
    // The file name is appended without a separator, so the resource path has to end in one: the
    // path, "main-backup-btn" and ".png" are simply joined.
    const QString path = edition->getResourcePath();
    // In other editions this stays empty, which makes build leave out the highlight picture.
    const QString glow = edition->getBrandingName() == QLatin1String("QUOM")
                             ? path + QLatin1String(picture) + QLatin1String("_glow.png")
                             : QString();
    return ActionFactory::newAction(parent, QLatin1String(textKey), QLatin1String(tooltipKey),
                                    path + QLatin1String(picture) + QLatin1String(".png"), receiver, slot, glow);
}

// Most commands show their text as their tool tip, without a picture.
QAction* plain(QWidget* parent, QObject* receiver, const char* key, const char* slot)
{
    // Passing the key twice also makes "texttag" and "tooltipTag" equal for these entries.
    return ActionFactory::newAction(parent, QLatin1String(key), QLatin1String(key), QString(), receiver, slot);
}

} // namespace

const QString& ActionFactory::unknownText()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QString marker = QStringLiteral("@@__UNKNOWN__@@");
    return marker;
}

QAction* ActionFactory::newAction(QWidget* parent, const QString& textKey, const QString& tooltipKey,
                                  const QString& iconPath, QObject* receiver, const char* member,
                                  const QString& activeIconPath)
{
    // The cast selects the QObject overload. Without it the call would resolve to this same
    // function and recurse without end.
    return newAction(static_cast<QObject*>(parent), textKey, tooltipKey, iconPath, receiver, member, activeIconPath);
}

QAction* ActionFactory::newAction(QObject* parent, const QString& textKey, const QString& tooltipKey,
                                  const QString& iconPath, QObject* receiver, const char* member,
                                  const QString& activeIconPath)
{
    // The parent deletes the action; with a null parent that falls to the caller. Having a parent
    // doesn't place the action in a menu, which still has to add it.
    return build(new QAction(parent), textKey, tooltipKey, iconPath, receiver, member, activeIconPath);
}

QAction* ActionFactory::actionShare(QWidget* parent, QObject* receiver)
{
    return newAction(parent, QStringLiteral("QT_SHARING_BUTTON"), QStringLiteral("QT_SHARING_TOOLTIP"),
                     QStringLiteral(":res/images/sharing/social-btn.png"), receiver, "slot_actionShare()");
}

QAction* ActionFactory::actionRename(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_SYNC_MENU_EDIT_RENAME", "slot_actionRename()");
}

QAction* ActionFactory::actionCut(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_SYNC_MENU_CUT", "slot_actionCut()");
}

QAction* ActionFactory::actionDelete(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_SYNC_MENU_EDIT_DELETE", "slot_actionDelete()");
}

QAction* ActionFactory::actionPaste(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_SYNC_MENU_PASTE", "slot_actionPaste()");
}

// The text names what a click will do, not the present state: notificationsOn true offers
// "disable". Both variants call the same slot without an argument, so the receiver must know the
// state itself. The choice is made once, and a later change of state needs another text or a new
// action.
QAction* ActionFactory::actionDisableEnableNotif(QWidget* parent, QObject* receiver, bool notificationsOn)
{
    return plain(parent, receiver,
                 notificationsOn ? "QT_BACKUP_BCKP_DISABLE_NOTIFICATION" : "QT_BACKUP_BCKP_ENABLE_NOTIFICATION",
                 "slot_showBalloon()");
}

QAction* ActionFactory::actionNewProfile(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_BACKUP_BCKP_PROFILE_CREATE_PROFILE", "slot_newProfile()");
}

QAction* ActionFactory::actionImport(QWidget* parent, QObject* receiver)
{
    // The slot isn't named after the command: choosing this entry calls slot_startScanDevices().
    return plain(parent, receiver, "MENU_EDIT_IMPORT", "slot_startScanDevices()");
}

// flag selects the command on offer: true gives the "show" text, false the "hide" text. The slot
// is the same for both and isn't told which one was displayed.
QAction* ActionFactory::actionShowHide(QWidget* parent, QObject* receiver, bool flag)
{
    return plain(parent, receiver, flag ? "QT_SYNC_IHM_DIALOG_SHOW" : "QT_SYNC_IHM_DIALOG_HIDE", "slot_showHide()");
}

QAction* ActionFactory::actionOptionsOnline(QWidget* parent, QObject* receiver)
{
    return newAction(parent, QStringLiteral("QT_BACKUP_BCKP_ONLINE_ONLINE_SETTINGS_BUTTON"),
                     QStringLiteral("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_ONLINE_OPTION_BTN"),
                     QStringLiteral(":/res/images/Backup/combo-box-online.png"), receiver,
                     "slot_actionOptionsOnline()");
}

QAction* ActionFactory::actionChangeProfile(QWidget* parent, QObject* receiver)
{
    // The key ending in TOOLTIP supplies the entry's text here, and the LH key its tip.
    return newAction(parent, QStringLiteral("QT_BACKUP_BCKP_LOGO_CHANGE_PROFILE_TOOLTIP"),
                     QStringLiteral("QT_BACKUP_BCKP_LH_LOGO_CHANGE_PROFILE"),
                     QStringLiteral(":/res/images/Backup/combo-box-profile.png"), receiver,
                     "slot_actionChangeProfile()");
}

QAction* ActionFactory::actionOptionsLocal(QWidget* parent, QObject* receiver)
{
    return newAction(parent, QStringLiteral("QT_BACKUP_BCKP_ONLINE_DRIVE_SETTINGS_BUTTON"),
                     QStringLiteral("QT_BACKUP_BCKP_LH_MAIN_INTERFACE_OPTION_BTN"),
                     QStringLiteral(":/res/images/Backup/combo-box-drive.png"), receiver,
                     "slot_actionOptionsLocal()");
}

QAction* ActionFactory::actionQuit(QWidget* parent, QObject* receiver)
{
    return newAction(parent, QStringLiteral("QT_BACKUP_BCKP_G_EXIT"), QStringLiteral("QT_BACKUP_BCKP_G_EXIT"),
                     QStringLiteral(":/res/images/Backup/combo-box-exit.png"), receiver, "slot_actionQuit()");
}

QAction* ActionFactory::actionBackup(QWidget* parent, QObject* receiver)
{
    // The slot is slot_actionSync(), so a receiver needs that name for the backup entry to work.
    return brandedButton(parent, receiver, "QT_BACKUP_BCKP_MAIN_INTERFACE_BACKUP_BTN",
                         "QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN", "main-backup-btn", "slot_actionSync()");
}

QAction* ActionFactory::actionCopy(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_SYNC_DIALOG_LOG_COPY", "slot_actionCopy()");
}

QAction* ActionFactory::actionAbout(QWidget* parent, QObject* receiver)
{
    return newAction(parent, QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN"),
                     QStringLiteral("QT_BACKUP_BCKP_LH_ABOUT_BTN"),
                     QStringLiteral(":/res/images/Backup/combo-box-about.png"), receiver, "slot_actionAbout()");
}

QAction* ActionFactory::actionOpenFile(QWidget* parent, QObject* receiver)
{
    // Shares its slot with actionOpenFileOnDevice and differs from it only in the text key, so a
    // receiver can't tell the two by the slot called.
    return plain(parent, receiver, "QT_SYNC_MENU_FILE_OPEN", "slot_actionOpenFileOnDevice()");
}

QAction* ActionFactory::actionRightClickRestore(QWidget* parent, QObject* receiver)
{
    // Uses the same text key as actionRestoreFile but another slot and no picture, so "texttag"
    // doesn't tell the two entries apart.
    return plain(parent, receiver, "QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE", "slot_actionRightClickRestore()");
}

QAction* ActionFactory::actionOpenCurrentFolderOnPC(QWidget* parent, QObject* receiver)
{
    // Has the same text key as actionOpenFolderOnPC; only the slot separates the current folder
    // from the other command.
    return plain(parent, receiver, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_PC", "slot_actionOpenCurrentFolderOnPC()");
}

QAction* ActionFactory::actionOpenFileOnDevice(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FILE_DEVICE", "slot_actionOpenFileOnDevice()");
}

QAction* ActionFactory::actionOpenCurrentFolderOnDevice(QWidget* parent, QObject* receiver)
{
    // Here too the text key is shared, with actionOpenFolderOnDevice, and the slot makes the
    // difference.
    return plain(parent, receiver, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_DEVICE",
                 "slot_actionOpenCurrentFolderOnDevice()");
}

QAction* ActionFactory::actionUpdate(QWidget* parent, QObject* receiver)
{
    // Text and tip use one key as in plain, but newAction is called directly because this entry
    // has a picture.
    return newAction(parent, QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_UPDATE_BTN"),
                     QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_UPDATE_BTN"),
                     QStringLiteral(":/res/images/Backup/combo-box-upload.png"), receiver, "slot_actionUpdate()");
}

QAction* ActionFactory::actionOpenFolderOnDevice(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_DEVICE", "slot_actionOpenFolderOnDevice()");
}

QAction* ActionFactory::actionFAQ(QWidget* parent, QObject* receiver)
{
    return newAction(parent, QStringLiteral("QT_SYNC_MENU_FAQ"), QStringLiteral("QT_SYNC_MENU_FAQ"),
                     QStringLiteral(":/res/images/Backup/combo-box-faq.png"), receiver, "slot_actionFAQ()");
}

QAction* ActionFactory::actionOpenFolderOnPC(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FOLDER_PC", "slot_actionOpenFolderOnPC()");
}

QAction* ActionFactory::actionOpenFileOnPC(QWidget* parent, QObject* receiver)
{
    return plain(parent, receiver, "QT_BACKUP_BCKP_RIGHTCLICK_OPEN_FILE_PC", "slot_actionOpenFileOnPC()");
}

QAction* ActionFactory::actionWatchVideo(QWidget* parent, QObject* receiver)
{
    return newAction(parent, QStringLiteral("QT_MENU_VIDEO"), QStringLiteral("QT_MENU_VIDEO"),
                     QStringLiteral(":/res/images/Backup/combo-box-video.png"), receiver, "slot_actionWatchVideo()");
}

QAction* ActionFactory::actionRestoreFile(QWidget* parent, QObject* receiver)
{
    // Its tip has a key of its own, unlike actionRightClickRestore, where the text serves as the
    // tip.
    return brandedButton(parent, receiver, "QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_RESTORE",
                         "QT_BACKUP_BCKP_LH_RESTORE_FILE", "main-restore-btn", "slot_actionRestoreFile()");
}

} // namespace view
} // namespace qx
