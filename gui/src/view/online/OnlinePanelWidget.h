#pragma once
// The online panel: a title, an advertising text ending in a link to the
// page that explains the service, a picture area with a star note, one of
// three pages (OnlinePanelPages.h) in its frame, and a next-step strip. It
// follows the online account controller's state (signal_switchOnlineState)
// with slot_switchState:
//   visiting computer (OnlineBackupController::isVisitPc)
//     location 3      the visiting-computer page alone; the strip hidden
//     elsewhere       nothing changes
//   logged, not a vault edition
//                     the logged-in page (its progress reset); title and
//                     text hidden; the strip only at location 1
//   logged, vault     the page stays (the vault's band shows the account)
//   not logged        the creation page, title and text shown, the strip
//                     hidden; a vault edition then the simple version
// and after each switch the logged-in page shows the profile's space.
// The simple version (the vault's online dialog) hides the title, the text
// and the star note. The creation page is in the frame once construction
// ends, even when the first switch hid it.
//
// It relays the creation page's cancel (signal_closeOnlineDialog), the
// logged-in page's tray, settings and restore signals, and a created
// account or a login from the form that succeeded
// (signal_creationSuccessfulDialogClosed).
//
// Threads: the GUI thread only.

#include "controller/OnlineBackupController.h"
#include "view/WidgetLocation.h"

#include <QSharedPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class OnlinePanelWidget;
}

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace view {

class OnlineCreationWidget;
class OnlineLoggedWidget;
class OnlineLoginVisit;

class OnlinePanelWidget : public QWidget {
    Q_OBJECT

  public:
    OnlinePanelWidget(QSharedPointer<model::BackupProfileModel> profile, WidgetLocation location,
                      QWidget* parent);
    ~OnlinePanelWidget() override;

    void displaySimpleVersion();
    void showLoginForm();

    OnlineCreationWidget* creationPage() const { return m_creation; }
    OnlineLoggedWidget* loggedPage() const { return m_logged; }
    OnlineLoginVisit* visitPage() const { return m_visit; }

  signals:
    void signal_closeOnlineDialog();
    void signal_disableSysTray();
    void signal_enableSysTray();
    void signal_openOnlineSetting();
    void signal_creationSuccessfulDialogClosed();
    void signal_openRestore();

  public slots:
    void slot_localize();
    void slot_switchState(bool logged, qx::online::onlineError_t error);

  private slots:
    void slot_openUrl(const QString& key);

  private:
    void initConnect();
    void putIn(QWidget* page);
    void takeOut(QWidget* page);

    std::unique_ptr<Ui::OnlinePanelWidget> m_ui;
    OnlineCreationWidget* m_creation = nullptr;
    OnlineLoggedWidget* m_logged = nullptr;
    OnlineLoginVisit* m_visit = nullptr;
    WidgetLocation m_location;
    QSharedPointer<model::BackupProfileModel> m_profile;
    QSharedPointer<controller::OnlineBackupController> m_online;
};

} // namespace view
} // namespace qx
