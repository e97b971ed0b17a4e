#pragma once
// The pages of the online panel (OnlinePanelWidget) and one option widget
// of the same family. Each builds its form in the constructor; the host
// sets the texts (slot_localize) after building it and at each change of
// language.
//
// OnlineCreationWidget: the account form (OnlineFormWidget, creation mode
// first) under the box "QT_OB_ALREADY_HAVE_ACCOUNT", which switches the
// form to login mode. The box is offered where the edition lets the user
// create an account and, in a one-account edition, only while no account
// was created from this computer; where it is not offered it is hidden,
// ticked, and the form stays in login mode. An edition without account
// creation records "hasCreatedOnlineAccount" at construction. After every
// log-out (and at showLoginForm) the box is brought in line with the form
// again, so a one-account edition comes back in login mode. The page's
// fonts follow the primary screen's physical resolution (core::Screens):
// up to 96 dots per inch the sheet's own, 97 to 120 a 9-point sheet,
// above 120 an 8-point one.
//
// OnlineLoggedWidget: the account panel (OnlineLogOutWidget at the page's
// location), the space bar (the model's used and total bytes, decimal
// texts, anything else counting 0, refreshed on signal_updateOnlineSpace)
// and, at location 3 only, the online backup's progress panel with its
// spinner; a log-out button. It relays the account panel's tray, settings
// and restore signals.
//
// OnlineLoginVisit: a profile whose account was set up on another
// computer: no online backup starts here ("QT_OB_VISITINGPC", or
// "QT_OB_VISITINGPC_NOACCOUNT" without an account), a link to the
// account's files (shown only with an account; the engine's address with a
// fresh automatic login, opened only over https) and one to the page that
// explains the service.
//
// OnlineVaultWidget: one box bound to the profile's choice of sending the
// vault online automatically: read again whenever the options are loaded
// or updated, written at each click. The profile must outlive it.
//
// Threads: the GUI thread only.

#include "view/WidgetLocation.h"

#include <QSharedPointer>
#include <QWidget>

#include <memory>

namespace Ui {
class OnlineCreationWidget;
class OnlineLoggedWidget;
class OnlineLoginVisit;
class OnlineVaultWidget;
} // namespace Ui

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace view {

class OnlineFormWidget;
class OnlineLogOutWidget;
class OnlineRemoteWidget;
class OnlineSpaceWidget;

class OnlineCreationWidget : public QWidget {
    Q_OBJECT

  public:
    explicit OnlineCreationWidget(QWidget* parent);
    ~OnlineCreationWidget() override;

    void showLoginForm();
    OnlineFormWidget* form() const { return m_form; }

    // The page's own sheet at a physical resolution (empty: none).
    static QString fontSheet(double physicalDpiX);

  signals:
    void signal_onlineAccountCreationSucceed();
    void signal_closeOnlineDialog();

  public slots:
    void slot_localize();

  private slots:
    void slot_displayLoginForm();

  private:
    bool isBoxOffered() const;

    std::unique_ptr<Ui::OnlineCreationWidget> m_ui;
    OnlineFormWidget* m_form = nullptr;
};

class OnlineLoggedWidget : public QWidget {
    Q_OBJECT

  public:
    OnlineLoggedWidget(QSharedPointer<model::BackupProfileModel> model, WidgetLocation location,
                       QWidget* parent);
    ~OnlineLoggedWidget() override;

    void reinitProgressState();
    OnlineLogOutWidget* accountPanel() const { return m_account; }
    OnlineSpaceWidget* spaceBar() const { return m_space; }
    // Null but at location 3.
    OnlineRemoteWidget* progressPanel() const { return m_remote; }

  signals:
    void signal_disableSysTray();
    void signal_enableSysTray();
    void signal_openOnlineSetting();
    void signal_openRestore();

  public slots:
    void slot_localize();
    void slot_updateOnlineSpace();

  private:
    std::unique_ptr<Ui::OnlineLoggedWidget> m_ui;
    WidgetLocation m_location;
    QSharedPointer<model::BackupProfileModel> m_model;
    OnlineLogOutWidget* m_account = nullptr;
    OnlineSpaceWidget* m_space = nullptr;
    OnlineRemoteWidget* m_remote = nullptr;
};

class OnlineLoginVisit : public QWidget {
    Q_OBJECT

  public:
    OnlineLoginVisit(bool accountExist, QWidget* parent);
    ~OnlineLoginVisit() override;

    void setAccountExist(bool accountExist);
    bool accountExist() const { return m_accountExist; }

  public slots:
    void slot_localize();

  private slots:
    void slot_openOnlineAccess();
    void slot_openOnlineWebsite();

  private:
    std::unique_ptr<Ui::OnlineLoginVisit> m_ui;
    bool m_accountExist;
};

class OnlineVaultWidget : public QWidget {
    Q_OBJECT

  public:
    OnlineVaultWidget(model::BackupProfileModel& model, QWidget* parent);
    ~OnlineVaultWidget() override;

  public slots:
    void slot_localize();
    void slot_updateModel();
    void slot_updateOptions();

  private:
    std::unique_ptr<Ui::OnlineVaultWidget> m_ui;
    model::BackupProfileModel& m_model;
};

} // namespace view
} // namespace qx
