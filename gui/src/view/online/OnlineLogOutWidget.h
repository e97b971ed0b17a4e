#pragma once
// The logged-in account panel: which online account the profile backs up
// to, a link to the account's files on the service's site, the settings
// button and, where the edition restores from the online copy, a restore
// button. Where it stands (WidgetLocation) decides what shows, at each show:
//   1 the set-up title and description with the settings button only;
//   2 the account, its link and the settings button, never a restore button;
//   3, 4 as 2, with the restore button where the edition offers it;
//   other values leave the form as designed.
// The account line is the online account controller's logged account, read
// at each show. setWidgetLocation only stores the location.
//
// The settings button is wired once, by the online account controller's
// advanced-setting flag at construction (the flag is set while a settings
// window is built): set, the button logs out (logout(), then
// signal_onlineLogout) and reads "QT_BACKUP_BCKP_ONLINE_LOGOUT"; clear, it
// opens the online settings and reads "QT_BACKUP_BCKP_SETUP_OPTIONS", and
// the restore button emits signal_openRestore where offered.
//
// Opening the settings, always between signal_disableSysTray and
// signal_enableSysTray:
//   location 3      signal_openOnlineSetting only: the host opens them;
//   elsewhere       the settings window, built at the first use over the
//                   login model's current profile (which then replaces the
//                   panel's model; without a backup profile nothing opens)
//                   with the panel as parent and kept for every later use,
//                   on the online rule and tabs, run modally (at location 1
//                   its own account panel stands at 2). Accepted: the
//                   profile saved, the profile manager's default profile
//                   handed to the engine and marked on the model, and at
//                   location 4 an online backup requested. Otherwise: the
//                   profile read again from the engine (the edits dropped)
//                   and the local rule selected.
// The files link asks the engine for the address with a fresh automatic
// login and opens it only over https (OnlineLinks); it is never logged.
//
// Threads: the GUI thread only; the settings window runs a nested event
// loop inside the click.

#include "controller/FlowDialogs.h"
#include "view/WidgetLocation.h"

#include <QPointer>
#include <QSharedPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class OnlineLogOutWidget;
}

namespace qx {
namespace controller {
class OnlineBackupController;
}
namespace core {
class BackupActionController;
}
namespace model {
class BackupProfileModel;
}

namespace view {

class AdvancedOptionsWidgetWindow;

class OnlineLogOutWidget : public QWidget {
    Q_OBJECT

  public:
    OnlineLogOutWidget(QSharedPointer<model::BackupProfileModel> model, WidgetLocation location,
                       QWidget* parent);
    ~OnlineLogOutWidget() override;

    void setWidgetLocation(WidgetLocation location);
    WidgetLocation widgetLocation() const { return m_location; }
    QSharedPointer<model::BackupProfileModel> profile() const { return m_model; }
    // Null until the settings button first built it.
    AdvancedOptionsWidgetWindow* settingsWindow() const;
    // Whether the settings button logs out (wired so at construction).
    bool logsOut() const { return m_logsOut; }

    // The settings panel's account panel (FlowDialogs::setAccountPanelMaker):
    // a new panel under `parent` whose log-out runs `loggedOut`.
    static controller::FlowDialogs::AccountPanel makeForSettings(QSharedPointer<model::BackupProfileModel> profile,
                                                                 int location, QWidget* parent,
                                                                 std::function<void()> loggedOut);

  signals:
    void signal_onlineLogout();
    void signal_disableSysTray();
    void signal_enableSysTray();
    void signal_openOnlineSetting();
    void signal_openRestore();

  public slots:
    void slot_localize();
    // Public for the logged-in page's own log-out button.
    void slot_onlineLogout();

  protected:
    void showEvent(QShowEvent* event) override;

  private slots:
    void slot_openOnlineLink();
    void slot_openAdvancedSetting();
    void slot_openRestore();

  private:
    void applyLocation();
    bool buildSettingsWindow();

    std::unique_ptr<Ui::OnlineLogOutWidget> m_ui;
    QPointer<AdvancedOptionsWidgetWindow> m_settingsWindow;
    QSharedPointer<model::BackupProfileModel> m_model;
    QSharedPointer<controller::OnlineBackupController> m_online;
    QSharedPointer<core::BackupActionController> m_controller;
    WidgetLocation m_location;
    bool m_onlineRestore = false;
    bool m_logsOut = false;
};

} // namespace view
} // namespace qx
