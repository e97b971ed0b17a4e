#pragma once
// A backup profile with its backup options, its encryption control values
// and its online account: the object the profile parser fills from the
// engine's profile document, and the one that writes the document handed
// back when options are saved (toString).
//
// toString() writes <profile> (no declaration, no "version", indented by
// 2) holding <profileinfo uid creationDate> with <login>, <stats>,
// <encryption> and, only when there is an online login, <online>; then the
// options model's <options>. Dates are written "yyyyMMdd'T'HHmmss" as the
// engine writes them. The online "password" is written as held: it holds
// only what the engine wrote (the parser, setOnlineInfo) or the empty text
// the online controller sets, never a typed password. Neither it nor the
// document goes to a log or a trace.
//
// setOnlineInfo(element) reads the online account of an engine answer: the
// element's child "online", or else profile/profileinfo/online below it (and
// then the profile is marked as using an online account); then each
// FILE/ONLINE "syncRule" below the element replaces the options' online
// file rule, the last one winning.
//
// The options model is the profile's own from construction on; a copy of
// the profile gets a deep copy of it, so two profiles never share options.
// The options model may outlive the profile in other holders.
//
// Threads: the GUI thread only.

#include "model/BackupOptionsModel.h"
#include "model/ProfileModel.h"

#include <QDomElement>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {

class BackupProfileModel : public ProfileModel {
    Q_OBJECT

  public:
    BackupProfileModel();
    BackupProfileModel(const BackupProfileModel& other);
    BackupProfileModel& operator=(const BackupProfileModel& other);
    ~BackupProfileModel() override;

    QSharedPointer<BackupOptionsModel> getOptionModel() const { return options_; }
    bool hasTargetsIncluded() const { return options_->hasTargetsIncluded(); }

    QString getOnlineLogin() const { return onlineLogin_; }
    void setOnlineLogin(const QString& login) { onlineLogin_ = login; }
    QString getOnlinePwd() const { return onlinePassword_; }
    void setOnlinePwd(const QString& password) { onlinePassword_ = password; }
    QString getControl() const { return control_; }
    void setControl(const QString& control) { control_ = control; }
    QString getControlTest() const { return controlTest_; }
    void setControlTest(const QString& controlTest) { controlTest_ = controlTest; }
    QString getProviderID() const { return providerId_; }
    void setProviderID(const QString& providerId) { providerId_ = providerId; }
    QString getUsedOnlineSpace() const { return usedOnlineSpace_; }
    void setUsedOnlineSpace(const QString& bytes) { usedOnlineSpace_ = bytes; }
    QString getTotalOnlineSpace() const { return totalOnlineSpace_; }
    // Emits signal_updateOnlineSpace, also for an unchanged value.
    void setTotalOnlineSpace(const QString& bytes);
    QString getOnlineDropFolder() const { return onlineDropFolder_; }
    void setOnlineDropFolder(const QString& folder) { onlineDropFolder_ = folder; }
    void setAutoOnlineBackup(bool on) { autoOnlineBackup_ = on; }
    bool backupVaultOnline() const { return backupVaultOnline_; }
    void setBackupVaultOnline(bool on) { backupVaultOnline_ = on; }

    // Both the online login and password are set.
    bool isOnlineLogged() const;
    // An online login and automatic online backup.
    bool isAutoOnlineBackup() const;

    // The version and the backup language live in the options.
    void setVersionNumber(const QString& version) override;
    QString getVersionNumber() const override;
    void setProfileLanguageBackup(const QString& language) override;
    QString getProfileLanguageBackup() const override;
    void setLastBackupDate(const QString& date) override;
    void setNumberOfFile(const QString& count) override;
    void setSize(const QString& bytes) override;
    void addCampaignMarketingExclusion(const QString& id) override;

    void setOnlineInfo(const QDomElement& element);
    QString toString() const;

  signals:
    void signal_updateOnlineSpace();

  private:
    void copyFields(const BackupProfileModel& other);

    QSharedPointer<BackupOptionsModel> options_;
    QString lastBackupDate_;
    QString size_;
    QString onlineLogin_;
    QString onlinePassword_;
    QString control_;
    QString controlTest_;
    QString providerId_;
    QString usedOnlineSpace_;
    QString totalOnlineSpace_;
    QString onlineDropFolder_;
    bool autoOnlineBackup_ = false;
    bool backupVaultOnline_ = false;
};

} // namespace model
} // namespace qx
