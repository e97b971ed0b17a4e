#pragma once
// The drop box of an open vault: a small frameless, translucent window that
// floats on the desktop and shows a picture of the vault. What is dropped or
// pasted on it goes into the vault; the box copies nothing itself, it turns
// every user action into a signal that the vault's main window connects,
// and the main window reports the end of each copy back
// (slot_dropCompleted).
//
// Pictures (getBrandingStyles): state 0 normal, 1 something dragged over
// it, 2 a drop being copied, 3 the current frame of the upload animation
// (editions with isVaultAnimationSupported; frames every 250 ms from the
// first while a copy runs), each a style sheet of the child "frame" naming
// a picture of the edition's vault folder. After a successful copy a
// success mark shows for 3000 ms (with the close button, whatever the
// pointer does then).
//
// Drops and pastes: a drop or a Ctrl+V (Qt's control modifier, which Qt
// gives the Command key on macOS) whose data holds URLs emits one
// signal_vaultBoxDropped with all of them, in order. A drop without URLs
// (plain text, a picture) puts the normal picture back and emits
// signal_urlErrorDropped() only; a paste without URLs does nothing. Other
// keys do nothing.
//
// The menu (right click; only when the box has one): the entries of
// action_t 1 to 11 in the list 1, 2, -, 3, 4, 5, -, 6, -, 7, 8, -, 9, 10,
// -, 11. Entry 2 (paste) is enabled when the menu opens exactly when the
// clipboard holds URLs; entry 4 reads "hide" or "show" the main window as
// setActiveWinwdowVisible last said; entry 5 is the checkable on-top
// setting (signal_actionDisplayTop with its new state); entry 6 reads
// install or uninstall the companion manager, as the engine last answered
// (updateStateProfileManager, which also sets the profile manager's state:
// 4 installed, 1 not). A click on entry 6 with the manager installed emits
// signal_actionManager(true) and asks again; without it, the first click
// emits signal_actionManager(false) and further clicks do nothing until the
// main window reports the installer's end: clearInstallRequest() after a
// failed end, updateStateProfileManager() after a successful one.
// The menu opens left of the box and below its middle, moved up above that
// point near the screen's bottom and right by its width near the left edge.
//
// Window: Qt::Tool | Qt::FramelessWindowHint, with Qt::WindowStaysOnTopHint
// when on top (windowFlagsFor); translucency needs a compositor, placement
// and on-top the xcb platform. A new box stands in the lower right corner
// of the primary screen's available area. The mouse drags it anywhere; a
// double click emits signal_doubleClicked(); while the pointer is over it
// the close button shows (when offered), whose click emits
// signal_actionClosed().
//
// Threads: the GUI thread only.

#include "view/tray/SysTray.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace Ui {
class VaultBox;
}

namespace qx {
namespace view {

class WindowMover;

enum vaultBox_state_t : int {
    VAULTBOX_NORMAL = 0,
    VAULTBOX_DRAG_ENTER = 1,
    VAULTBOX_DROP = 2,
    VAULTBOX_ANIMATION = 3
};

class VaultBox : public QWidget {
    Q_OBJECT

  public:
    VaultBox(bool onTop, bool closable, bool menuEnabled, QWidget* parent = nullptr);
    ~VaultBox() override;

    // The box's window flags, on top or not.
    static Qt::WindowFlags windowFlagsFor(bool onTop);

    void updateStateProfileManager();
    // The main window's install request failed: entry 6 may ask again.
    void clearInstallRequest();
    void setActiveWinwdowVisible(bool visible);
    bool isThereDataInClipboard() const;
    void setMenu(const QList<action_t>& actions, bool onTop);
    void displayMenu();
    // The menu, or null for a box without one.
    QMenu* menu() const { return m_menu; }

    QString getActionTag(action_t action) const;
    QString getActionSignal(action_t action) const;
    QString getIconByTag(action_t action) const;
    QString getBrandingStyles(vaultBox_state_t state) const;

  signals:
    void signal_actionAddFiles();
    void signal_actionHideBox();
    void signal_actionShowHideScreen();
    void signal_actionDisplayTop(bool onTop);
    void signal_actionManager(bool installed);
    void signal_actionAbout();
    void signal_actionUpdate();
    void signal_actionFAQ();
    void signal_actionClosed();
    void signal_actionQuit();
    void signal_actionOpenTutorial();
    void signal_doubleClicked();
    void signal_vaultBoxDropped(QList<QUrl> urls);
    void signal_urlErrorDropped();

  public slots:
    void slot_dropCompleted(bool success);

  private slots:
    void slot_localize();
    void slot_toggled();
    void slot_dropCompleted_hideSuccessFrame();
    void slot_pasteFiles();
    void slot_manager();
    void slot_stopAnimation();
    void slot_startAnimation();
    void slot_nextAnimeIcon();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void applyState(vaultBox_state_t state);

    std::unique_ptr<Ui::VaultBox> m_ui;
    QSharedPointer<WindowMover> m_mover;
    QMenu* m_menu = nullptr;
    QAction* m_onTopEntry = nullptr;
    QAction* m_pasteEntry = nullptr;
    QAction* m_managerEntry = nullptr;
    QTimer* m_animationTimer = nullptr;
    QStringList m_frames;
    int m_frameCount = 0;
    int m_frameCounter = 1;
    bool m_mainWindowShown = true;
    bool m_managerInstalled = false;
    bool m_installRequested = false;
    bool m_closable;
    bool m_menuEnabled;
    bool m_animationSupported = false;
};

} // namespace view
} // namespace qx
