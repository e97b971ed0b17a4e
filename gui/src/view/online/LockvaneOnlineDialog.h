#pragma once
// The vault's online dialog: the common frame, without buttons, minimise
// button or side borders, around the online panel (OnlinePanelWidget at
// location 3, in its simple version: login or account creation) and a
// footnote. It starts hidden and window-modal; its host shows it without a
// nested event loop and keeps it: closing it, by the frame or by the
// panel's cancel, only hides it, so the next showing finds the panel as it
// was left. It emits no signal_windowClosed on such a close.
//
// The dialog localises the panel once when it builds it; the host calls
// slot_localize (the footnote, italic once the language was "AR") after
// building it and the panel's own slot_localize at each change of
// language.
//
// Threads: the GUI thread only.

#include "view/frame/QxWindow.h"

#include <QSharedPointer>

#include <memory>

namespace Ui {
class LockvaneOnlineDialog;
}

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace view {

class OnlinePanelWidget;

class LockvaneOnlineDialog : public QxWindow {
    Q_OBJECT

  public:
    LockvaneOnlineDialog(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent);
    ~LockvaneOnlineDialog() override;

    OnlinePanelWidget* onlinePanel() const { return m_panel; }

  public slots:
    void slot_localize();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::unique_ptr<Ui::LockvaneOnlineDialog> m_ui;
    QSharedPointer<model::BackupProfileModel> m_profile;
    OnlinePanelWidget* m_panel = nullptr;
};

} // namespace view
} // namespace qx
