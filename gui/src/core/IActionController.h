#pragma once
// The program's interface to the backup engine: one abstract QObject whose
// operations cover the engine's whole backup service (set-up, start, stop,
// profiles, options, backups and restores, the item tree, the online
// account) and whose signals report outcomes. BackupActionController
// implements it over the qxBackup_ functions; the controller of the running
// edition is made once by ActionControllerLazyFactory.
//
// The operations are declared in the order of the interface's virtual table.
// signal_requestProcessed carries a request kind with its result (see
// RequestResult.h for the kinds); the other signals are named for their
// outcome. signal_loadLostAndFoundResult and signal_saveLostAndFoundResult
// answer loadLostAndFound and saveLostAndFound: false, nothing was read or
// stored.
//
// Threads: the GUI thread only.

#include "core/RequestResult.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {
class LostAndFoundModel;
class ProfileModel;
class RestoreModel;
class SizeEstimatorModel;
class SyncFileOptionModel;
class SyncMailOptionsModel;
class SyncOtherOptionsModel;
class SyncStartModel;
class TreeItem;
} // namespace model

namespace core {

class IActionController : public QObject {
    Q_OBJECT

  public:
    virtual void setupEngine(const QString& provider) = 0;
    virtual void startEngine() = 0;
    virtual void stopEngine() = 0;
    virtual bool isConfigFound(const QString& path) = 0;
    virtual void tearDownEngine() = 0;
    virtual void setBranding(QString name) = 0;
    virtual void setProductID(QString id) = 0;
    virtual void createProfile(QSharedPointer<model::ProfileModel> profile) = 0;
    virtual bool deleteProfile(QSharedPointer<model::ProfileModel> profile) = 0;
    virtual void loadLostAndFound(QSharedPointer<model::LostAndFoundModel> model) = 0;
    virtual void startSizeEstimator(QSharedPointer<model::SizeEstimatorModel> model) = 0;
    virtual void saveLostAndFound(QSharedPointer<model::LostAndFoundModel> model) = 0;
    virtual void listProfiles(QList<QSharedPointer<model::ProfileModel> >& list) = 0;
    virtual bool readProfile(const QString& name, model::ProfileModel& model, bool replaceRules) = 0;
    virtual void retrieveAvailableMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void retrieveCurrentMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void retrieveSupportedItemsMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void retrieveSelectedItemsMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void retrieveSelectedFileTypes(model::SyncFileOptionModel* model) = 0;
    virtual void retrieveSelectedBrowser(model::SyncOtherOptionsModel* model) = 0;
    virtual void retrieveMisceleniousOptions(model::SyncOtherOptionsModel* model) = 0;
    virtual void retrieveAvailableBrowsers(model::SyncOtherOptionsModel* model) = 0;
    virtual void startSync(QSharedPointer<model::SyncStartModel> model) = 0;
    virtual void startLiveSync(QSharedPointer<model::SyncStartModel> model) = 0;
    virtual void stopSync() = 0;
    virtual void saveOptions(QSharedPointer<model::ProfileModel> profile, bool) = 0;
    virtual void cancelModifications() = 0;
    virtual QString getRootId(QString, int source) = 0;
    virtual void getChildren(model::TreeItem* item, QString, int, QString id, int childType, int, int mode) = 0;
    virtual QString readItems(QString ids, int, QString) = 0;
    virtual bool isFolderInTargets(QString, QString, QString) = 0;
    virtual void getUriInclusionState(QString, QString, QString) = 0;
    virtual bool hasChidlrenIncluded(QString, QString, QString) = 0;
    virtual void excludeTargetFolder(QString, QString, QString, bool) = 0;
    virtual bool setCurrentProfile(const QString& name, const QString& password) = 0;
    virtual void includeTargetFolder(QString, QString, QString, bool) = 0;
    virtual void checkForUpdate(QString, QString, QString, QString, QString, QString, unsigned long, unsigned long,
                                QString, QString, bool) = 0;
    virtual void startUpdateDownload(QString path) = 0;
    virtual void stopDownload() = 0;
    virtual bool addItemToRestoreOnFile(QString id, QSharedPointer<model::RestoreModel> restore) = 0;
    virtual bool removeItemToRestoreOnFile(QString id, QSharedPointer<model::RestoreModel> restore) = 0;
    virtual void clearItemToRestoreOnFile(QSharedPointer<model::RestoreModel> restore) = 0;
    virtual bool startRestoreOnFile(QSharedPointer<model::SyncStartModel> model,
                                    QSharedPointer<model::RestoreModel> restore) = 0;
    virtual void stopRestore() = 0;
    virtual void onlineCreateAccount(const QString& login, const QString& password, const QString& itemCode,
                                     const QString& language, const QString& country, bool optInService,
                                     bool optInPartner) = 0;
    virtual void onlineLogin(const QString& login, const QString& password, const QString& country) = 0;
    virtual void startOnlineBackup() = 0;
    virtual void stopOnlineBackup() = 0;
    virtual void rescanDevice() = 0;
    virtual bool changeProfilePassword() = 0;
    virtual QString onlineGetPurchaseLink(bool relogin) = 0;
    virtual QString onlineGetSearchLink(bool relogin) = 0;
    virtual QString onlineGetMyAccountLink() = 0;
    virtual void setOnlineProvider(QString provider) = 0;

  signals:
    void signal_requestProcessed(qx::core::lastRequestType_t pType, qx::core::RequestResult pResult);
    void signal_engineStarted();
    void signal_profileDeleted();
    void signal_pwdChangeResult(QString result);
    void signal_reinitTree();
    void signal_loadLostAndFoundResult(bool done);
    void signal_saveLostAndFoundResult(bool done);
};

} // namespace core
} // namespace qx
