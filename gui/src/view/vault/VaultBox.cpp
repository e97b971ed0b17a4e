/*
 * A small frameless window that takes files by drop or paste and offers a context menu. It does no
 * file work itself: it emits the urls and menu commands as signals, and slot_dropCompleted brings
 * the outcome back. Its look is one style sheet on the frame, rebuilt by applyState for each
 * state, with a timer stepping through the edition's pictures where animation is supported. Menu
 * entries carry their translation key as a property, which slot_localize uses to set their texts
 * again and which the state changes rewrite.
 */
#include "view/vault/VaultBox.h"

#include "ui_VaultBox.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/Screens.h"
#include "model/AbstractProfileManager.h"
#include "model/ModelLazyFactory.h"
#include "view/frame/WindowMover.h"
#include "view/tray/ActionFactory.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

const int kSuccessMarkMs = 3000;
const int kAnimationFrameMs = 250;

// Entry, target member and icon of the menu's commands 1 to 11 (0: none).
struct Entry {
    const char* member;
    const char* icon;
};

// Indexed directly by the action's value, so the rows must stay in the order of action_t. The
// members are plain strings naming this class's signals and slots; the compiler does not notice
// when one is renamed.
const Entry kEntries[] = {
    {"", ""},
    {"signal_actionAddFiles()", ""},
    {"slot_pasteFiles()", ""},
    {"signal_actionHideBox()", ""},
    {"signal_actionShowHideScreen()", ""},
    {"slot_toggled()", ""},
    {"slot_manager()", ""},
    {"signal_actionAbout()", ":/res/images/Backup/combo-box-about.png"},
    {"signal_actionUpdate()", ":/res/images/Backup/combo-box-upload.png"},
    {"signal_actionFAQ()", ":/res/images/Backup/combo-box-faq.png"},
    {"signal_actionOpenTutorial()", ":/res/images/Backup/combo-box-faq.png"},
    {"signal_actionQuit()", ":/res/images/Backup/combo-box-exit.png"},
};

// Guards the index into kEntries: an action outside this range gets empty strings instead of a
// read past the table.
bool known(action_t action)
{
    return action >= ACTION_DROP_BOX_1 && action <= ACTION_QUIT;
}

// The property under which an entry holds its translation key. An entry without it, such as a
// separator, is passed over by slot_localize.
const char* const kTextTag = "texttag";

} // namespace

VaultBox::VaultBox(bool onTop, bool closable, bool menuEnabled, QWidget* parent)
    : QWidget(parent), m_ui(new Ui::VaultBox), m_closable(closable), m_menuEnabled(menuEnabled)
{
    m_ui->setupUi(this);
    m_mover.reset(new WindowMover(this, this));

    // Both states must be known before setMenu runs, because getActionTag picks the keys of the
    // show/hide and manager entries from them.
    m_mainWindowShown = true;
    updateStateProfileManager();

    if (m_menuEnabled) {
        m_menu = new QMenu(this);
        // A menu has no window frame, whatever the platform's default for
        // a popup: it stands exactly where displayMenu puts it.
        m_menu->setWindowFlags(m_menu->windowFlags() | Qt::FramelessWindowHint);
        const QList<action_t> entries = {ACTION_DROP_BOX_1,    ACTION_DROP_BOX_2, ACTION_SEPARATOR,
                                         ACTION_DROP_BOX,      ACTION_DISPLAY_TOP_4, ACTION_DISPLAY_TOP,
                                         ACTION_SEPARATOR,     ACTION_UPDATE_6,   ACTION_SEPARATOR,
                                         ACTION_ABOUT,         ACTION_UPDATE,     ACTION_SEPARATOR,
                                         ACTION_TUTORIAL,      ACTION_TUTORIAL_10, ACTION_SEPARATOR,
                                         ACTION_QUIT};
        setMenu(entries, onTop);
    }

    setWindowFlags(windowFlagsFor(onTop));
    setAttribute(Qt::WA_TranslucentBackground);
    setAcceptDrops(true);

    m_ui->quiteButton->hide();
    m_ui->successFrame->hide();
    applyState(VAULTBOX_NORMAL);

    // The corner of the available area, wherever that area starts (a panel
    // at the top or the left, a primary screen right of another).
    const QRect area = core::Screens::primary().available;
    // An area starting at (0, 25) and measuring 1440 by 855 puts a box of 120 by 120 at (1320,
    // 760). Width and height are added to the origin because QRect's right() and bottom() lie one
    // pixel short of the edge.
    move(area.x() + area.width() - width(), area.y() + area.height() - height());

    if (m_closable)
        connect(m_ui->quiteButton, &QPushButton::clicked, this, &VaultBox::signal_actionClosed);

    slot_localize();

    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    m_animationSupported = !edition.isNull() && edition->isVaultAnimationSupported();
    // Without support the timer is not created, and the animation slots use that as their sign to
    // do nothing.
    if (m_animationSupported) {
        m_animationTimer = new QTimer(this);
        m_frames = edition->getAnimatedUploader();
        m_frameCount = m_frames.size();
        connect(m_animationTimer, &QTimer::timeout, this, &VaultBox::slot_nextAnimeIcon);
    }
}

VaultBox::~VaultBox() = default;

Qt::WindowFlags VaultBox::windowFlagsFor(bool onTop)
{
    // A tool window: no task-bar entry, kept above its application's
    // windows; the frameless hint removes the decorations.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Two of the keys depend on the current state, so whoever changes m_mainWindowShown or
// m_managerInstalled must also give the entry its new key. Separators and unknown actions yield an
// empty key.
QString VaultBox::getActionTag(action_t action) const
{
    switch (action) {
    case ACTION_DROP_BOX_1:
        return QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_FILE_ADD");
    case ACTION_DROP_BOX_2:
        return QStringLiteral("QT_SYNC_MENU_PASTE");
    case ACTION_DROP_BOX:
        return QStringLiteral("QT_QJ_HIDE_VAULT_BOX");
    case ACTION_DISPLAY_TOP_4:
        return m_mainWindowShown ? QStringLiteral("QT_QJ_HIDE_VAULT_SCREEN") : QStringLiteral("QT_QJ_SHOW_VAULT_SCREEN");
    case ACTION_DISPLAY_TOP:
        return QStringLiteral("QT_QJ_DISPLAY_TOP");
    case ACTION_UPDATE_6:
        return m_managerInstalled ? QStringLiteral("QT_QJ_QJMANAGER_UNINSTALL_SPEACH")
                                  : QStringLiteral("QT_QJ_QJMANAGER_INSTALL_SPEACH");
    case ACTION_ABOUT:
        return QStringLiteral("QT_BACKUP_BCKP_MAIN_INTERFACE_ABOUT_BTN");
    case ACTION_UPDATE:
        return QStringLiteral("BCKP_UPDATE_UPDATE");
    case ACTION_TUTORIAL:
        return QStringLiteral("QT_SYNC_MENU_HELP");
    case ACTION_TUTORIAL_10:
        return QStringLiteral("QT_SYNC_MENU_TUTORIAL");
    case ACTION_QUIT:
        return QStringLiteral("QT_BACKUP_BCKP_G_EXIT");
    default:
        return QString();
    }
}

QString VaultBox::getActionSignal(action_t action) const
{
    return known(action) ? QLatin1String(kEntries[action].member) : QString();
}

QString VaultBox::getIconByTag(action_t action) const
{
    return known(action) ? QLatin1String(kEntries[action].icon) : QString();
}

QString VaultBox::getBrandingStyles(vaultBox_state_t state) const
{
    QString picture;
    switch (state) {
    case VAULTBOX_NORMAL:
        picture = QStringLiteral("QJ_vaultBox_nonClose.png");
        break;
    case VAULTBOX_DRAG_ENTER:
        picture = QStringLiteral("QJ_vaultBox_DragEnter.png");
        break;
    case VAULTBOX_DROP:
        picture = QStringLiteral("QJ_vaultBox_DropEvent.png");
        break;
    case VAULTBOX_ANIMATION:
        // The counter runs from 1, so frame 1 is element 0; value() yields an empty name when the
        // index is out of range.
        picture = m_frames.value(m_frameCounter - 1);
        break;
    }
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QString folder = edition.isNull() ? QString() : edition->getVaultResourcePath();
    return QStringLiteral("background-image : url(") + folder + picture + QStringLiteral(");") + QLatin1Char('\n') +
           QStringLiteral("background-color : transparent; background-repeat: no-repeat; background-position: center;");
}

void VaultBox::applyState(vaultBox_state_t state)
{
    m_ui->frame->setStyleSheet(getBrandingStyles(state));
}

void VaultBox::setMenu(const QList<action_t>& actions, bool onTop)
{
    if (m_menu == nullptr)
        return;
    for (action_t action : actions) {
        if (action == ACTION_SEPARATOR) {
            m_menu->addSeparator();
            continue;
        }
        const QByteArray member = getActionSignal(action).toLatin1();
        QAction* entry = ActionFactory::newAction(static_cast<QWidget*>(this), getActionTag(action), QString(),
                                                  getIconByTag(action), this,
                                                  member.isEmpty() ? nullptr : member.constData());
        m_menu->addAction(entry);
        // These three entries are kept because later code reads or changes them: the check mark,
        // the enabling of paste and the manager's label.
        if (action == ACTION_DISPLAY_TOP) {
            entry->setCheckable(true);
            entry->setChecked(onTop);
            m_onTopEntry = entry;
        } else if (action == ACTION_DROP_BOX_2) {
            m_pasteEntry = entry;
        } else if (action == ACTION_UPDATE_6) {
            m_managerEntry = entry;
        }
    }
}

void VaultBox::slot_localize()
{
    if (m_menu == nullptr)
        return;
    for (QAction* entry : m_menu->actions()) {
        const QString key = entry->property(kTextTag).toString();
        if (!key.isEmpty())
            entry->setText(AppActionController::translate(key));
    }
}

void VaultBox::slot_toggled()
{
    // Qt flips the check mark before it reports the click, so this is already the state the user
    // has just chosen.
    if (m_onTopEntry != nullptr)
        emit signal_actionDisplayTop(m_onTopEntry->isChecked());
}

void VaultBox::setActiveWinwdowVisible(bool visible)
{
    if (m_menu != nullptr) {
        // The entry is found by the key it has now, so this must be read before the flag changes.
        // Going from shown to hidden, the entry with the hide key is looked up, the flag is
        // cleared, and getActionTag then returns the show key. Setting the flag first would search
        // for a key no entry has.
        const QString before = getActionTag(ACTION_DISPLAY_TOP_4);
        for (QAction* entry : m_menu->actions()) {
            if (entry->property(kTextTag).toString() != before)
                continue;
            m_mainWindowShown = visible;
            const QString now = getActionTag(ACTION_DISPLAY_TOP_4);
            entry->setProperty(kTextTag, now);
            entry->setText(AppActionController::translate(now));
            break;
        }
    }
    // Also reached without a menu, so the state is kept in either case.
    m_mainWindowShown = visible;
}

// Asks the application for the manager's state afresh, hands it to the profile manager if there is
// one, and relabels the menu entry once that exists; the constructor's call comes before the menu
// is built.
void VaultBox::updateStateProfileManager()
{
    m_managerInstalled = AppActionController::getInstance()->isManagerInstalled();
    const QSharedPointer<model::AbstractProfileManager> manager = model::ModelLazyFactory::getProfileManager();
    if (!manager.isNull())
        manager->setState(m_managerInstalled ? model::IPM_INSTALLED_WITH_PROFILE : model::IPM_NOT_INSTALLED);
    if (m_managerEntry != nullptr) {
        // The key follows the state, so that a change of language keeps it.
        const QString key = getActionTag(ACTION_UPDATE_6);
        m_managerEntry->setProperty(kTextTag, key);
        m_managerEntry->setText(AppActionController::translate(key));
    }
}

void VaultBox::clearInstallRequest()
{
    m_installRequested = false;
}

// Offers removal when the manager is installed and installation otherwise. After a removal request
// the state is read again at once, so it shows what the receivers finished before returning. An
// installation is requested once; further clicks do nothing until clearInstallRequest is called.
void VaultBox::slot_manager()
{
    if (m_managerInstalled) {
        emit signal_actionManager(true);
        updateStateProfileManager();
    } else if (!m_installRequested) {
        emit signal_actionManager(false);
        m_installRequested = true;
    }
}

bool VaultBox::isThereDataInClipboard() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data != nullptr && data->hasUrls();
}

void VaultBox::slot_pasteFiles()
{
    // Tested again here because Ctrl+V reaches this slot without passing the menu's disabled
    // entry. Pasted urls leave by the same signal as dropped ones, so receivers handle both alike.
    if (isThereDataInClipboard())
        emit signal_vaultBoxDropped(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)->urls());
}

void VaultBox::displayMenu()
{
    if (m_menu == nullptr)
        return;
    // The clipboard may have changed since the last opening, so the entry is set each time.
    if (m_pasteEntry != nullptr)
        m_pasteEntry->setEnabled(isThereDataInClipboard());

    const QRect screen = core::Screens::of(this).geometry;
    const QRect box = geometry();
    const QSize size = m_menu->sizeHint();
    // Starts left of the box and just below its middle. On a 1440 by 880 screen, a box of 120 by
    // 120 at (1320, 760) gives (1245, 835). A menu of 200 by 300 would pass the bottom, so y
    // becomes 835 - 300 - 30 = 505 and the menu opens upwards; it would also pass the right edge,
    // so x becomes 1439 - 200 = 1239.
    int x = box.left() - box.width() / 2 - 15;
    int y = box.top() + box.height() / 2 + 15;
    if (y + size.height() > screen.bottom())
        y = y > screen.bottom() ? screen.bottom() - size.height() : y - size.height() - 30;
    else if (y < 0)
        y = screen.top();
    if (x < screen.left()) {
        // At the left edge the menu moves right by its own width: a box of 120 at x 0 gives -75,
        // which a menu 200 wide turns into 125.
        x += size.width();
        if (x < 0)
            x = screen.left();
    } else if (x + size.width() > screen.right()) {
        x = screen.right() - size.width();
    }
    m_menu->move(x, y);
    m_menu->raise();
    m_menu->show();
}

// Ends what dropEvent began: the normal picture returns, success shows its mark for a while, and a
// running animation stops. dropEvent calls it itself only for a drop without urls.
void VaultBox::slot_dropCompleted(bool success)
{
    applyState(VAULTBOX_NORMAL);
    if (success) {
        m_ui->successFrame->show();
        QTimer::singleShot(kSuccessMarkMs, this, &VaultBox::slot_dropCompleted_hideSuccessFrame);
    }
    if (m_animationSupported)
        slot_stopAnimation();
}

void VaultBox::slot_dropCompleted_hideSuccessFrame()
{
    m_ui->successFrame->hide();
    m_ui->quiteButton->hide();
}

void VaultBox::slot_startAnimation()
{
    if (m_animationTimer == nullptr)
        return;
    m_animationTimer->start(kAnimationFrameMs);
    // The first frame appears one interval after the start. With four frames they show at 250,
    // 500, 750 and 1000 ms, and the round then begins again.
    m_frameCounter = 1;
}

void VaultBox::slot_nextAnimeIcon()
{
    // With three frames the counter goes 1, 2, 3 and back to 1. With none this test fails on every
    // tick, and the picture stays as it was.
    if (m_frameCounter <= m_frameCount)
        applyState(VAULTBOX_ANIMATION);
    ++m_frameCounter;
    if (m_frameCounter > m_frameCount)
        m_frameCounter = 1;
}

void VaultBox::slot_stopAnimation()
{
    if (m_animationTimer == nullptr)
        return;
    m_animationTimer->stop();
    applyState(VAULTBOX_NORMAL);
}

void VaultBox::mousePressEvent(QMouseEvent* event)
{
    m_mover->mousePressEvent(event);
}

void VaultBox::mouseReleaseEvent(QMouseEvent* event)
{
    m_mover->mouseReleaseEvent(event);
    // The menu opens on release, after the mover has been told that the button is up.
    if (event->button() == Qt::RightButton)
        displayMenu();
}

void VaultBox::mouseDoubleClickEvent(QMouseEvent*)
{
    emit signal_doubleClicked();
}

void VaultBox::mouseMoveEvent(QMouseEvent* event)
{
    m_mover->mouseMoveEvent(event);
}

void VaultBox::keyPressEvent(QKeyEvent* event)
{
    // Other modifiers held along with Control do not prevent the paste. The base class is not
    // called, so other keys stop here instead of going on to the parent.
    if (event->key() == Qt::Key_V && (event->modifiers() & Qt::ControlModifier))
        slot_pasteFiles();
}

void VaultBox::enterEvent(QEvent*)
{
    if (m_closable)
        m_ui->quiteButton->show();
}

void VaultBox::leaveEvent(QEvent*)
{
    m_ui->quiteButton->hide();
}

void VaultBox::dragEnterEvent(QDragEnterEvent* event)
{
    applyState(VAULTBOX_DRAG_ENTER);
    setBackgroundRole(QPalette::Highlight);
    // Accepted whatever is being dragged, so a drop without urls still arrives at dropEvent and
    // can be reported by signal_urlErrorDropped.
    event->acceptProposedAction();
}

void VaultBox::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void VaultBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    applyState(VAULTBOX_NORMAL);
    event->accept();
}

void VaultBox::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data != nullptr && data->hasUrls()) {
        // The picture is set before the signal because a receiver connected directly may finish
        // and call slot_dropCompleted before emit returns; an animation started afterwards would
        // then have nothing to stop it.
        if (m_animationSupported)
            slot_startAnimation();
        else
            applyState(VAULTBOX_DROP);
        emit signal_vaultBoxDropped(data->urls());
    } else {
        slot_dropCompleted(false);
        emit signal_urlErrorDropped();
    }
    setBackgroundRole(QPalette::Dark);
    event->acceptProposedAction();
}

} // namespace view
} // namespace qx
