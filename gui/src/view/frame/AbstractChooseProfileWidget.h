#pragma once
// The base of a profile chooser over the login model: it keeps the model and
// the profile list and declares the signals a login window relays. No
// edition of this program makes one (QtWidgetFactory answers none).
//
// What the login window tells a chooser arrives at its four virtual slots,
// which do nothing here: the controller's failure to open a profile (true:
// the name, false: the password), a profile deleted, a key of the PIN pad,
// and the pad's state (true: hidden).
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
    void signal_languageChanged();

  public slots:
    virtual void slot_profileOpenError(bool isErrorName);
    virtual void slot_profileDeletedUpdate();
    virtual void slot_clickedPinCode(QString code);
    virtual void slot_changeStateDirection(bool hidden);

  protected:
    QSharedPointer<model::LoginProfileModel> m_login;
    QList<QSharedPointer<model::ProfileModel>> m_profiles;
};

} // namespace view
} // namespace qx
