#pragma once
// The profile chosen for login or opening, and the password typed for it.
// One instance serves the program (ModelLazyFactory::getLoginProfileModel).
// The typed password is kept only for the request that opens the profile;
// it is never written into a profile document, a log or a trace.
//
// Threads: the GUI thread only.

#include "model/ProfileModel.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {

class LoginProfileModel : public QObject {
    Q_OBJECT

  public:
    LoginProfileModel() = default;

    QString getTypedPassword() const { return typedPassword_; }
    void setTypedPassword(const QString& password) { typedPassword_ = password; }
    // Possibly a BackupProfileModel; the previous profile is released.
    QSharedPointer<ProfileModel> getProfile() const { return profile_; }
    void setProfile(const QSharedPointer<ProfileModel>& profile) { profile_ = profile; }

  private:
    QString typedPassword_;
    QSharedPointer<ProfileModel> profile_;
};

} // namespace model
} // namespace qx
