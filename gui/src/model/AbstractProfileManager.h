#pragma once
// The model behind the windows that offer the companion manager application
// and the choice of a default profile: whether the manager is installed and
// whether profiles of this computer exist (the state), a default-profile
// flag and the default profile's name. Every change that the windows must
// follow is announced by dataChanged(): setDefaultProfile(bool) (also for
// an unchanged flag), and a successful load of a profile (kind 8 without
// error). setState and setDefaultProfile(name) announce nothing.
//
// The class-level readers serve the application controller:
// getDefaultProfileModel(list) is the first profile of the list marked
// default and made on this kind of computer (tools::getOsType), or none;
// hasAvailableProfile(list) says whether one of them is available.
//
// One instance serves the program (ModelLazyFactory::getProfileManager,
// made by ProfileManagerFactory for the edition).
//
// Threads: the GUI thread only.

#include "core/RequestResult.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {

class ProfileModel;

enum IPM_state_t {
    IPM_NOT_USED = 0,               // the edition does not use the manager application
    IPM_NOT_INSTALLED = 1,          // it is not installed
    IPM_INSTALL_FAILED = 2,         // its installation failed
    IPM_INSTALLED_NO_PROFILE = 3,   // installed; no profile of this computer yet
    IPM_INSTALLED_WITH_PROFILE = 4  // installed; profiles of this computer exist
};

class AbstractProfileManager : public QObject {
    Q_OBJECT

  public:
    ~AbstractProfileManager() override;

    virtual IPM_state_t getState() const { return state_; }
    virtual void setState(IPM_state_t state) { state_ = state; }
    virtual bool isInstalled() const { return false; }
    virtual void setDefaultProfile(bool isDefault);
    virtual bool isDefaultProfile() const { return defaultProfile_; }
    virtual void setDefaultProfile(const QString& name) { defaultProfileName_ = name; }
    virtual QString getDefaultProfile() const { return defaultProfileName_; }
    virtual void setInstallAsked(bool) {}
    virtual bool installAsked() const { return false; }

    static QSharedPointer<ProfileModel> getDefaultProfileModel(const QList<QSharedPointer<ProfileModel> >& profiles);
    static bool hasAvailableProfile(const QList<QSharedPointer<ProfileModel> >& profiles);

  public slots:
    virtual void slot_requestProcessed(qx::core::lastRequestType_t kind, qx::core::RequestResult result);
    virtual void slot_engineStarted() = 0;

  signals:
    void dataChanged();

  protected:
    AbstractProfileManager() = default;

    bool defaultProfile_ = false;
    IPM_state_t state_ = IPM_NOT_USED;
    QString defaultProfileName_;
};

} // namespace model
} // namespace qx
