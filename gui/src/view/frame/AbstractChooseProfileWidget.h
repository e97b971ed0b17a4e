#pragma once
// The base of a profile chooser over the login model: it keeps the model and
// the profile list and declares the signals a login window relays. No
// edition of this program makes one (QtWidgetFactory answers none).
//
// Threads: the GUI thread only.

#include <QList>
#include <QSharedPointer>
#include <QWidget>

namespace qx {
namespace model {
class LoginProfileModel;
class ProfileModel;
} // namespace model

namespace view {

class AbstractChooseProfileWidget : public QWidget {
    Q_OBJECT

  public:
    AbstractChooseProfileWidget(QSharedPointer<model::LoginProfileModel> login, QWidget* parent);
    ~AbstractChooseProfileWidget() override;

    // Does nothing here.
    virtual void setProfileList(QList<QSharedPointer<model::ProfileModel>>& profiles);

  signals:
    void signal_openPinCode();
    void signal_openLostAndFound();
    void signal_quitApplication();
    void signal_newProfile();
    void signal_openProfile();
    void signal_profileListEmpty();
    void signal_enableSysTray();
    void signal_disableSysTray();
    void signal_importProfile();

  protected:
    QSharedPointer<model::LoginProfileModel> m_login;
    QList<QSharedPointer<model::ProfileModel>> m_profiles;
};

} // namespace view
} // namespace qx
