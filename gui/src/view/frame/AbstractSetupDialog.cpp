/*
 * Takes the window's look from the edition once, in the constructor, and afterwards stands between
 * Qt's events and QDialog's own handling of them. The wait overlay exists from construction on, so
 * its slots need no check, while the mover may be missing and is tested at each mouse event.
 */
#include "view/frame/AbstractSetupDialog.h"

#include "branding/BrandingSingleton.h"
#include "view/frame/PleaseWaitDialog.h"
#include "view/frame/WindowMover.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qx {
namespace view {

// The overlay gets no parent widget, which leaves the unique_ptr as its only owner.
AbstractSetupDialog::AbstractSetupDialog(bool, QWidget* parent)
    : QDialog(parent), m_pleaseWait(new PleaseWaitDialog(nullptr))
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull()) {
        setWindowFlags(edition->getWindowBorderPolicy());
        // CustomizeWindowHint turns off the default title bar hints, so the maximize button stays
        // away once its flag is cleared.
        if (edition->getProductLine() == branding::IBranding::PRODUCT_LINE_BACKUP)
            setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::CustomizeWindowHint);
    }
}

AbstractSetupDialog::~AbstractSetupDialog() = default;

void AbstractSetupDialog::slot_showPleaseWait(bool pWithStopActionButton)
{
    // The geometry is handed over first, so the overlay knows its place before it appears.
    m_pleaseWait->setParentGeometry(this);
    m_pleaseWait->showPleaseWait(pWithStopActionButton);
}

void AbstractSetupDialog::slot_hidePleaseWait()
{
    m_pleaseWait->hide();
}

void AbstractSetupDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_mover)
        m_mover->mousePressEvent(event);
}

void AbstractSetupDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mover)
        m_mover->mouseMoveEvent(event);
}

void AbstractSetupDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mover)
        m_mover->mouseReleaseEvent(event);
}

void AbstractSetupDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape with reject(), which hides the dialog without passing through
    // closeEvent() and its signal.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AbstractSetupDialog::closeEvent(QCloseEvent* event)
{
    // QDialog::closeEvent() is not called, since it would reject and hide the dialog; the window
    // stays until the receiver of the signal acts.
    event->ignore();
    emit signal_windowClosed();
}

} // namespace view
} // namespace qx
