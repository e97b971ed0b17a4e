/*
 * Gives dialogs a common frame: header, content, button row and footer around one widget held by
 * shared pointer. init() builds the form and applies the edition's look, so it runs before any
 * setter. The setters change what is visible and record it in flags; resizeMe() adds the parts
 * flagged as shown to the content's size to get the frame's size. Button clicks are passed on as
 * signals before the dialog finishes, and closing goes through slot_quitApplication(), which
 * announces it.
 */
#include "view/frame/QxWindow.h"

#include "ui_QxWindow.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/Screens.h"
#include "view/frame/PleaseWaitDialog.h"

#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>

namespace qx {
namespace view {

using core::AppActionController;

namespace {

// The icon is a style sheet for the icon label, not a path; the title is a catalogue key.
struct TypeRow {
    const char* icon;
    const char* titleKey;
};

// The message type is the index into this table, so the rows must stay in the order of
// TypeMessage, and a type added within the accepted range needs its row at the same place.
const TypeRow kTypes[] = {
    {"image: url(:/res/images/congrats.png)", "QT_BACKUP_BCKP_SETTINGS_PANEL_TRY_MORVANE_ADVANCED_FEATURES"},
    {"image: url(:/res/images/warning.png)", "QT_BACKUP_BCKP_EVENTLOGGER_WARNING_LEVEL"},
    {"image: url(:/res/images/error.png)", "QT_SYNC_OB_ERR"},
    {"image: url(:/res/images/button_info.png)", "QT_BACKUP_BCKP_EVENTLOGGER_INFO_LEVEL"},
    {"image: url(:/res/images/instal-device-usb_ml.png)", "QT_DRIVE_ERROR"},
    {"image: url(:/res/images/button_info.png)", "QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT"},
};

// The header, footer and button row have fixed heights in the form; before
// the frame's layout first runs their geometry is not yet that height.
int partHeight(const QWidget* part)
{
    return part->minimumHeight() == part->maximumHeight() ? part->maximumHeight() : part->height();
}

} // namespace

QxWindow::QxWindow(QWidget* parent, bool, bool showMinimizeButton, DialogButton buttons, bool resizable)
    : QDialog(parent), m_resizable(resizable)
{
    // Must come first: the setters below work on the form that init() creates.
    init();
    setShowMinimizeButtons(showMinimizeButton);
    setOKCancelButton(buttons);
    m_buttonRowShown = buttons != NoButton;
}

QxWindow::QxWindow(QSharedPointer<QWidget> content, QWidget* parent, bool unused, bool showMinimizeButton,
                   DialogButton buttons, bool resizable)
    : QxWindow(parent, unused, showMinimizeButton, buttons, resizable)
{
    // Only now is there content to size, so this first setWidget() gives the frame its size.
    setWidget(content);
}

QxWindow::~QxWindow()
{
    // The content may outlive the frame (another shared owner): it leaves the
    // frame's children first, so that only its last owner deletes it.
    if (m_content) {
        m_middleLayout->removeWidget(m_content.data());
        m_content->hide();
        m_content->setParent(nullptr);
    }
}

void QxWindow::init()
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    m_ui.reset(new Ui::QxWindow);
    m_ui->setupUi(this);
    // Without a parent the overlay is a window of its own, placed in desktop coordinates;
    // m_pleaseWait owns it.
    m_pleaseWait.reset(new PleaseWaitDialog(nullptr));
    m_middleLayout = m_ui->verticalLayout_2;

    if (!edition.isNull()) {
        setWindowFlags(edition->getWindowBorderPolicy());
        setWindowIcon(QIcon(edition->getSysTrayIcon()));
    }
    // Works on the flags the edition has just set, so its choices stay, except that the maximize
    // button goes and the system menu and close button are asked for.
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::WindowSystemMenuHint |
                   Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    connect(m_ui->okButton, &QPushButton::clicked, this, &QxWindow::slot_clickOkButton);
    connect(m_ui->rejectButton, &QPushButton::clicked, this, &QxWindow::slot_clickCancelButton);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QxWindow::slot_quitApplication);
    connect(m_ui->noButton, &QPushButton::clicked, this, &QxWindow::signal_clickNoButton);

    setTitle(AppActionController::translate(QStringLiteral("PRODUCTNAME")));
    setSizeGripEnabled(false);
    if (!edition.isNull() && edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP) {
        m_ui->closeButton->hide();
        setLeftRightBorderVisible(false, false);
        m_ui->titleMessage->hide();
    }
    // The side lines' 4 pixels count even where the edition hides them.
    m_closeOnOK = true;
    m_bordersShown = true;
    m_headerShown = true;
    m_footerShown = true;
    // The margins are worked out again because setLeftRightBorderVisible() may have computed them
    // with the border flag off; hidden lines now get 2 pixels on each side.
    updateSideMargins();
    // There is no content yet, so the resize asked for here returns at once; the flag counts when
    // setWidget() sizes the frame.
    if (!edition.isNull() && !edition->isQxWindowFooterVisible())
        setFooterVisible(false, true);
}

QxWindow* QxWindow::setOKCancelButton(DialogButton buttons)
{
    // A value outside the enumeration changes nothing.
    if (buttons < NoButton || buttons > OkNoCancelButtons)
        return this;
    const bool row = buttons != NoButton;
    m_ui->frameOkCancelButtons->setVisible(row);
    m_ui->okButton->setVisible(buttons == OkButton || buttons == OkCancelButtons ||
                               buttons == OkNoCancelButtons);
    m_ui->rejectButton->setVisible(buttons == CancelButton || buttons == OkCancelButtons ||
                                   buttons == OkNoCancelButtons);
    m_ui->noButton->setVisible(buttons == OkNoCancelButtons);
    // Only recorded here: the frame does not change its size until resizeMe() next runs and counts
    // the row.
    m_buttonRowShown = row;
    return this;
}

QxWindow* QxWindow::setCloseOnOKButton(bool close)
{
    m_closeOnOK = close;
    return this;
}

QxWindow* QxWindow::translateButton(const QString& okKey, const QString& cancelKey, const QString& noKey)
{
    m_ui->okButton->setText(AppActionController::translate(okKey));
    m_ui->rejectButton->setText(AppActionController::translate(cancelKey));
    m_ui->noButton->setText(AppActionController::translate(noKey));
    // The hint depends on the text, so the width is fixed after the translation; a longer word in
    // another language widens the button.
    m_ui->okButton->setFixedWidth(m_ui->okButton->sizeHint().width());
    m_ui->rejectButton->setFixedWidth(m_ui->rejectButton->sizeHint().width());
    return this;
}

QxWindow* QxWindow::setOKCustomButton(QPushButton* button)
{
    m_ui->frameOkCancelButtons->show();
    m_ui->okButton->show();
    m_ui->rejectButton->hide();
    m_buttonRowShown = true;
    button->setCursor(Qt::PointingHandCursor);
    QHBoxLayout* row = m_ui->horizontalLayout_3;
    // The custom button takes the Cancel button's place in the row, so the index is read before
    // that button is removed. The Cancel button stays hidden in the form. Once it has left the row
    // the index is -1, so a later call inserts nothing.
    const int index = row->indexOf(m_ui->rejectButton);
    if (index >= 0) {
        row->removeWidget(m_ui->rejectButton);
        row->insertWidget(index, button);
    }
    return this;
}

QxWindow* QxWindow::buttonsAlignRight()
{
    m_ui->rightSpacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    // A spacer's new size is used only after its layout has been invalidated.
    m_ui->horizontalLayout_3->invalidate();
    return this;
}

QxWindow* QxWindow::setTitle(const QString& title)
{
    m_ui->titleMessage->setText(title);
    setWindowTitle(title);
    return this;
}

QxWindow* QxWindow::setShowTitle(bool show)
{
    m_ui->titleMessage->setVisible(show);
    return this;
}

QxWindow* QxWindow::setShowMinimizeButtons(bool show)
{
    m_ui->minimizeButton->setVisible(show);
    return this;
}

QxWindow* QxWindow::setCloseButtonVisible(bool visible)
{
    m_ui->closeButton->setVisible(visible);
    return this;
}

QxWindow* QxWindow::setHeaderVisible(bool visible, bool resize)
{
    m_ui->containerHeader->setVisible(visible);
    // resizeMe() reads this flag and not isVisible(), which is false for every child while the
    // frame itself is hidden.
    m_headerShown = visible;
    if (resize)
        resizeMe();
    return this;
}

QxWindow* QxWindow::setFooterVisible(bool visible, bool resize)
{
    m_ui->containerFooter->setVisible(visible);
    m_footerShown = visible;
    if (resize)
        resizeMe();
    return this;
}

QxWindow* QxWindow::setLeftRightBorderVisible(bool visible, bool resize)
{
    m_ui->lineLeft->setVisible(visible);
    m_ui->lineRight->setVisible(visible);
    m_bordersShown = visible;
    // The margins depend on both the lines and the flag, so they are updated after both and before
    // the size is computed.
    updateSideMargins();
    if (resize)
        resizeMe();
    return this;
}

QxWindow* QxWindow::setWidget(QSharedPointer<QWidget> content, bool)
{
    if (content.isNull())
        return this;
    if (m_content) {
        m_middleLayout->removeWidget(m_content.data());
        m_content->hide();
        // The same widget may be set again to have its new size taken, as MessageDialog does; it
        // then keeps its parent. A replaced widget is detached, so the frame no longer deletes it
        // as a child.
        if (m_content != content)
            m_content->setParent(nullptr);
    }
    m_content = content;
    // Taken before a visible frame lays it out to the frame's old size.
    m_contentSize = m_content->size();
    m_middleLayout->insertWidget(0, m_content.data(), 0, Qt::Alignment());
    m_content->show();
    // On low screens the header and footer give their room to the content: a height of 720 hides
    // them, 768 keeps them. This overrides an earlier setHeaderVisible(true) each time content is
    // set.
    if (core::Screens::of(this).geometry.height() < 768) {
        setHeaderVisible(false, false);
        setFooterVisible(false, false);
    }
    resizeMe();
    return this;
}

void QxWindow::resizeMe()
{
    if (m_content.isNull())
        return;
    // While the frame shows, its layout changes the content's geometry as
    // parts come and go: the size last taken stands.
    if (!isVisible())
        m_contentSize = m_content->size();
    // Content 400 wide gives a frame of 404 with borders and 400 without. The height adds the
    // fixed heights of the parts flagged as shown.
    const int width = m_contentSize.width() + (m_bordersShown ? 4 : 0);
    const int height = m_contentSize.height() + (m_headerShown ? partHeight(m_ui->containerHeader) : 0) +
                       (m_footerShown ? partHeight(m_ui->containerFooter) : 0) +
                       (m_buttonRowShown ? partHeight(m_ui->frameOkCancelButtons) : 0);
    // A fixed size sets minimum and maximum together, so the user cannot change it; a resizable
    // frame only starts at this size.
    if (m_resizable)
        resize(width, height);
    else
        setFixedSize(width, height);
}

void QxWindow::updateSideMargins()
{
    // What the width allows beside the content and the lines shown goes to
    // margins, so that the layout gives the content its own width again and
    // a later resizeMe does not widen the frame.
    const int lines = m_ui->lineLeft->isHidden() ? 0 : 1;
    // With lines showing, 2 - 1 = 1 pixel of margin plus a 1 pixel line on each side makes 4 in
    // all; with lines hidden but counted, the margin is 2 and the sum is again 4. With the flag
    // off the margin never goes below 0.
    const int side = qMax(0, (m_bordersShown ? 2 : 0) - lines);
    m_ui->horizontalLayout->setContentsMargins(side, 0, side, 0);
}

QxWindow* QxWindow::setTypeTitleMessage(TypeMessage type)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    m_typeMessage = type;
    // The edition places its logo as an image or as a background.
    m_ui->productPopupLogo->setStyleSheet(QStringLiteral("image: none; background: none;"));
    m_ui->titleMessage->setStyleSheet(
        QStringLiteral("font-size: 15pt; font-weight: bold; ") +
        (edition.isNull() ? QString() : edition->getTextColor(TEXT_TITLE_MESSAGE)));
    m_ui->titleMessage->show();
    // Also guards the table index: any other type keeps the former icon and title, though the type
    // is stored and the title label is styled and shown.
    if (type >= Congratulations && type <= PasswordHint) {
        const TypeRow& row = kTypes[type];
        m_ui->iconMessage->setStyleSheet(QLatin1String(row.icon));
        setTitle(AppActionController::translate(QLatin1String(row.titleKey)));
    }
    return this;
}

QxWindow* QxWindow::centerScreen()
{
    const QRect area = core::Screens::primary().available;
    // A window 404 by 300 in an area of 1920 by 1040 at 0,0 goes to 758, 370. The current size is
    // used, so content should be set before centring.
    move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    return this;
}

QxWindow* QxWindow::centerInParentWindow()
{
    const QWidget* parent = parentWidget();
    if (parent == nullptr)
        return this;
    // Where the parent is now, on the desktop.
    const QRect area =
        parent->isWindow() ? parent->geometry() : QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    move(area.x() + area.width() / 2 - width() / 2, area.y() + area.height() / 2 - height() / 2);
    return this;
}

void QxWindow::activateOkButton(bool enabled)
{
    m_ui->okButton->setEnabled(enabled);
}

void QxWindow::activateCancelButton(bool enabled)
{
    m_ui->rejectButton->setEnabled(enabled);
}

void QxWindow::slot_quitApplication()
{
    // The flag is up before the signal and the close, so a close event raised from here does not
    // announce the closing twice. If a listener calls this slot again, the inner call finds the
    // flag set and leaves it for the outer one to clear.
    const bool outer = !m_quitting;
    m_quitting = true;
    emit signal_windowClosed();
    close();
    if (outer)
        m_quitting = false;
}

void QxWindow::slot_showPleaseWait(bool withStopActionButton)
{
    // Set at each call, so the overlay is centred over this frame while the frame is visible.
    m_pleaseWait->setParentGeometry(this);
    m_pleaseWait->showPleaseWait(withStopActionButton);
}

void QxWindow::slot_hidePleaseWait()
{
    m_pleaseWait->hide();
}

void QxWindow::slot_localizeQX()
{
    m_pleaseWait->slot_localize();
}

void QxWindow::slot_clickOkButton()
{
    // The flag is read after the signal, so a directly connected listener can still call
    // setCloseOnOKButton(false) to keep the dialog open, for example when an entry is not valid.
    emit signal_clickOkButton();
    if (m_closeOnOK)
        accept();
}

void QxWindow::slot_clickCancelButton()
{
    // Listeners hear of the cancel while the dialog is still open, before reject() ends it.
    emit signal_clickCancelButton();
    reject();
}

void QxWindow::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject the dialog on Escape; stopping the key here means that it cannot
    // dismiss the window.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QxWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // A close asked by slot_quitApplication has been announced already.
    if (!m_quitting)
        slot_quitApplication();
    close();
}

} // namespace view
} // namespace qx
