#pragma once
// The builder of every entry of the program's menus and context menus.
//
// newAction(parent, textKey, tooltipKey, iconPath, receiver, member,
// activeIconPath) makes a QAction owned by `parent` whose text is the
// catalogue text of textKey; it keeps both keys untranslated in the dynamic
// properties "texttag" and "tooltipTag", so that a menu can translate its
// entries again after a change of language (tool tips keep the language
// they were built in). The tool tip and the status tip are the text of
// tooltipKey: empty for an empty key, and left empty when the catalogue has
// no text for the key (its marker is never shown). An icon path gives the
// entry its normal picture, and the active path (only looked at with an icon
// path) its picture while highlighted. The menu role is always "no role".
//
// `member` names a slot or signal of the receiver by its signature
// ("slot_actionQuit()"; the code prefix of Qt's SLOT and SIGNAL macros is
// accepted too). The action's triggered() is connected to it when the
// receiver has it; a receiver without it gets no connection, and the entry
// then shows and does nothing.
//
// The command builders fix one command's keys, pictures and slot each; in
// actionBackup and actionRestoreFile the pictures lie under the edition's
// resource path, with a glowing highlight picture in the edition named
// "QUOM" only. No builder sets a shortcut or makes its entry checkable.
//
// Threads: the GUI thread only.

#include <QString>

class QAction;
class QObject;
class QWidget;

namespace qx {
namespace view {

class ActionFactory {
  public:
    static QAction* newAction(QWidget* parent, const QString& textKey, const QString& tooltipKey,
                              const QString& iconPath, QObject* receiver, const char* member,
                              const QString& activeIconPath = QString());
    // newAction over an owner that is any QObject (the tray icon is not a
    // widget).
    static QAction* newAction(QObject* parent, const QString& textKey, const QString& tooltipKey,
                              const QString& iconPath, QObject* receiver, const char* member,
                              const QString& activeIconPath = QString());

    static QAction* actionShare(QWidget* parent, QObject* receiver);
    static QAction* actionRename(QWidget* parent, QObject* receiver);
    static QAction* actionCut(QWidget* parent, QObject* receiver);
    static QAction* actionDelete(QWidget* parent, QObject* receiver);
    static QAction* actionPaste(QWidget* parent, QObject* receiver);
    static QAction* actionDisableEnableNotif(QWidget* parent, QObject* receiver, bool notificationsOn);
    static QAction* actionNewProfile(QWidget* parent, QObject* receiver);
    static QAction* actionImport(QWidget* parent, QObject* receiver);
    static QAction* actionShowHide(QWidget* parent, QObject* receiver, bool flag);
    static QAction* actionOptionsOnline(QWidget* parent, QObject* receiver);
    static QAction* actionChangeProfile(QWidget* parent, QObject* receiver);
    static QAction* actionOptionsLocal(QWidget* parent, QObject* receiver);
    static QAction* actionQuit(QWidget* parent, QObject* receiver);
    static QAction* actionBackup(QWidget* parent, QObject* receiver);
    static QAction* actionCopy(QWidget* parent, QObject* receiver);
    static QAction* actionAbout(QWidget* parent, QObject* receiver);
    static QAction* actionOpenFile(QWidget* parent, QObject* receiver);
    static QAction* actionRightClickRestore(QWidget* parent, QObject* receiver);
    static QAction* actionOpenCurrentFolderOnPC(QWidget* parent, QObject* receiver);
    static QAction* actionOpenFileOnDevice(QWidget* parent, QObject* receiver);
    static QAction* actionOpenCurrentFolderOnDevice(QWidget* parent, QObject* receiver);
    static QAction* actionUpdate(QWidget* parent, QObject* receiver);
    static QAction* actionOpenFolderOnDevice(QWidget* parent, QObject* receiver);
    static QAction* actionFAQ(QWidget* parent, QObject* receiver);
    static QAction* actionOpenFolderOnPC(QWidget* parent, QObject* receiver);
    static QAction* actionOpenFileOnPC(QWidget* parent, QObject* receiver);
    static QAction* actionWatchVideo(QWidget* parent, QObject* receiver);
    static QAction* actionRestoreFile(QWidget* parent, QObject* receiver);

    // The catalogue's answer for a key it has no text for.
    static const QString& unknownText();

  private:
    ActionFactory() = delete;
};

} // namespace view
} // namespace qx
