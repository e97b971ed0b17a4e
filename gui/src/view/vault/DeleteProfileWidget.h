#pragma once
// The two-step confirmation before a vault is deleted. The caller builds it
// on its stack for the vault chosen, runs exec(), and on acceptance calls
// translateDeleteDialog() and runs it again; only a second acceptance means
// "delete". The dialog itself deletes nothing.
//
// Step 1 asks "QT_SYNC_INIT_QUESTION"; Yes ("QT_SYNC_IHM_DIALOG_YES") is
// enabled exactly while the box "QT_SYNC_MESSAGE_READED" is ticked.
// Step 2 (translateDeleteDialog) hides the box and warns
// "QT_SYNC_INIT_CONFIRMATION"; Yes keeps its state. Cancel and a close from
// the window system reject in either step.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>

#include <memory>

namespace Ui {
class DeleteProfileWidget;
}

namespace qx {
namespace model {
class ProfileModel;
}

namespace view {

class DeleteProfileWidget : public QxWindow {
    Q_OBJECT

  public:
    DeleteProfileWidget(QSharedPointer<model::ProfileModel> profile, QWidget* parent = nullptr);
    ~DeleteProfileWidget() override;

    void translateDeleteDialog();

  protected slots:
    void slot_confirmCheckBoxClicked();
    void slot_localize();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void fitQuestion();

    std::unique_ptr<Ui::DeleteProfileWidget> ui_;
};

} // namespace view
} // namespace qx
