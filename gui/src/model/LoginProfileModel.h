#pragma once
// The profile chosen for login or opening, and the password typed for it.
// One instance serves the program (ModelLazyFactory::getLoginProfileModel).
// The typed password is kept only for the request that opens the profile;
// it is never written into a profile document, a log or a trace.
// The verifier remembers the open vault's password as a salted digest, for
// the re-entry page that asks for it again before a hidden vault shows; it
// is filled when a vault opens and empty before.
//
// Threads: the GUI thread only.

#include "core/PasswordVerifier.h"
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
    core::PasswordVerifier& passwordVerifier() { return verifier_; }
    const core::PasswordVerifier& passwordVerifier() const { return verifier_; }

  private:
    core::PasswordVerifier verifier_;
    QString typedPassword_;
    QSharedPointer<ProfileModel> profile_;
};

} // namespace model
} // namespace qx
