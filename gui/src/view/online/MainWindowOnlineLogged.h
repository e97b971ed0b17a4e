#pragma once
// The vault main window's online band while the account is logged in: the
// title, buttons to the account's files on the service's site (the
// engine's address with a fresh automatic login, opened only over https),
// to the online restore (where the edition restores online), to the online
// settings and to log out, the online backup's progress panel (without
// spinner) and the used-space bar (the profile's used and total bytes,
// decimal texts, anything else counting 0, refreshed on
// signal_updateOnlineSpace).
//
// A drop target, whatever is dragged: a drop carrying URLs emits
// signal_ItemsDropped with all of them, in order and unfiltered (the
// engine bridge keeps the local files); any other drop emits
// signal_urlErrorDropped. The drop is accepted either way.
//
// The host localises the panel after building it and calls
// reinitProgressState each time it shows the panel after a login.
// signal_launchFirstBackup switches the progress panel's backup on or off.
//
// Threads: the GUI thread only.

#include <QList>
#include <QSharedPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace Ui {
class MainWindowOnlineLogged;
}

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace view {

class OnlineRemoteWidget;
class OnlineSpaceWidget;

class MainWindowOnlineLogged : public QWidget {
    Q_OBJECT

  public:
    MainWindowOnlineLogged(QSharedPointer<model::BackupProfileModel> profile, QWidget* parent);
    ~MainWindowOnlineLogged() override;

    void reinitProgressState();
    OnlineRemoteWidget* progressPanel() const { return m_remote; }
    OnlineSpaceWidget* spaceBar() const { return m_space; }

  signals:
    void signal_openAdvancedSettings();
    void signal_launchFirstBackup();
    void signal_openRestore();
    void signal_ItemsDropped(const QList<QUrl>& urls);
    void signal_urlErrorDropped();

  public slots:
    void slot_localize();

  private slots:
    void slot_openOnlineLink();
    void slot_updateOnlineSpace();
    void slot_logout();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    std::unique_ptr<Ui::MainWindowOnlineLogged> m_ui;
    OnlineSpaceWidget* m_space = nullptr;
    OnlineRemoteWidget* m_remote = nullptr;
    QSharedPointer<model::BackupProfileModel> m_profile;
    bool m_onlineRestore = false;
};

} // namespace view
} // namespace qx
