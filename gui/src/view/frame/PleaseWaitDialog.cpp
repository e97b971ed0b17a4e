/*
 * Shows a picture-shaped waiting window that blocks the rest of the application while it is up.
 * The constructor takes all sizes from the edition's picture and leaves the window hidden;
 * showPleaseWait() then sets the button, places the window and paints it. The Stop button only
 * emits a signal, so stopping the work and hiding the window are up to the listener.
 */
#include "view/frame/PleaseWaitDialog.h"

#include "branding/BrandingSingleton.h"
#include "core/AppActionController.h"
#include "core/Screens.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace qx {
namespace view {

using core::AppActionController;

PleaseWaitDialog::PleaseWaitDialog(QWidget* parent)
    : QWidget(parent), m_text(new QLabel(this)), m_stopButton(new QPushButton(this))
{
    setObjectName(QStringLiteral("pleaseWait"));
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QPixmap picture(edition.isNull() ? QString() : edition->getPleaseWait());
    auto* background = new QLabel(this);
    background->setPixmap(picture);
    background->setGeometry(QRect(QPoint(0, 0), picture.size()));
    // Created after the text and the button, the picture would lie over them if it were not
    // lowered.
    background->lower();

    m_text->setObjectName(QStringLiteral("pleaseWaitTxt"));
    m_text->setGeometry(0, 15, picture.width(), 50);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PLEASE_WAIT_GENERAL")));

    setFixedSize(picture.size());
    // Without a parent the sub-window becomes a window of its own.
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    // A picture without an alpha channel has a null mask, and the window then stays a plain
    // rectangle.
    const QBitmap mask = picture.mask();
    if (!mask.isNull())
        setMask(mask);

    // The button ends at x 405 and y 235, so a smaller picture would cut it off.
    m_stopButton->setGeometry(330, 205, 75, 30);
    connect(m_stopButton, &QPushButton::clicked, this, &PleaseWaitDialog::slot_resendAction);
    m_stopButton->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_STOP")));
    m_stopButton->hide();

    // Modality takes effect only when set before the window is shown.
    setWindowModality(Qt::ApplicationModal);
    hide();
}

PleaseWaitDialog* PleaseWaitDialog::setParentGeometry(QWidget* reference)
{
    m_reference = reference;
    return this;
}

void PleaseWaitDialog::showPleaseWait(bool withStopButton)
{
    m_stopButton->setVisible(withStopButton);
    // Placed before it is shown, the window does not jump; repaint() paints at once instead of
    // waiting for the event loop.
    centerWindow();
    show();
    repaint();
}

void PleaseWaitDialog::centerWindow()
{
    QRect target;
    if (!m_reference.isNull() && m_reference->isVisible())
        target = QRect(m_reference->mapToGlobal(QPoint(0, 0)), m_reference->size());
    else
        target = core::Screens::underCursor().available;
    // A window 420 by 250 over an area of 1920 by 1080 at 0,0 goes to 960 - 210 = 750 and 540 -
    // 125 = 415. These are desktop coordinates, which move() expects when the overlay has no
    // parent, as QxWindow makes it.
    move(target.x() + target.width() / 2 - width() / 2, target.y() + target.height() / 2 - height() / 2);
}

void PleaseWaitDialog::slot_localize()
{
    m_text->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_PLEASE_WAIT_GENERAL")));
    m_stopButton->setText(AppActionController::translate(QStringLiteral("QT_SYNC_IHM_DIALOG_STOP")));
    emit signal_languageChanged();
}

void PleaseWaitDialog::slot_resendAction()
{
    emit signal_buttonClicked();
}

void PleaseWaitDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace view
} // namespace qx
