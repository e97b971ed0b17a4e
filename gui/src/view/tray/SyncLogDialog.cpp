/*
 * Frames a progress widget at a fixed width; on a close, directly connected slots have handled
 * both signals before the event is accepted.
 */
#include "view/tray/SyncLogDialog.h"

#include <QCloseEvent>

namespace qx {
namespace view {

SyncLogDialog::SyncLogDialog(QSharedPointer<QWidget> content, QWidget* parent)
    : QxWindow(content, parent, true, false, QxWindow::NoButton, false)
{
    setFixedWidth(750);
}

void SyncLogDialog::closeEvent(QCloseEvent* event)
{
    emit signal_stopAction();
    emit signal_syncLogclose(true);
    event->accept();
}

} // namespace view
} // namespace qx
