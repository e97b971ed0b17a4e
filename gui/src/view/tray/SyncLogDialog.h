#pragma once
// The frame around a progress window: no button row, no minimise button,
// not resizable, 750 pixels wide. Closing it (its header's close button, a
// window-system close) always asks the owner to stop the run and leave:
// signal_stopAction, then signal_syncLogclose(true); the close goes ahead.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

namespace qx {
namespace view {

class SyncLogDialog : public QxWindow {
    Q_OBJECT

  public:
    SyncLogDialog(QSharedPointer<QWidget> content, QWidget* parent = nullptr);

  signals:
    void signal_stopAction();
    void signal_syncLogclose(bool goOn);

  protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace view
} // namespace qx
