#pragma once
// The mail controller: the engine of an edition that backs up the data of
// mail programs. No edition of this program has one
// (ControllerFactory::createMailerController answers the empty pointer);
// the backup action controller keeps its forwarders and connections for an
// edition that supplies one.
//
// Threads: the GUI thread only.

#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {
class ProfileModel;
class SyncMailOptionsModel;
class SyncStartModel;
} // namespace model

namespace controller {

class AbstractMailerController : public QObject {
    Q_OBJECT

  public:
    virtual void retrieveAvailableMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void retrieveCurrentMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void retrieveSupportedItemsMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void retrieveSelectedItemsMailer(model::SyncMailOptionsModel* model) = 0;
    virtual void saveMailerOptions() = 0;
    virtual void cancelMailerModifications() = 0;
    // True when the mail program's data at the path was restored.
    virtual bool restoreMailer(QString path) = 0;
    virtual void stopRestoreMailer() = 0;

  public slots:
    virtual void slot_startMailerEngine(QString pPath, QString pBrandingName) = 0;
    virtual void slot_stopMailerEngine() = 0;
    virtual void slot_setPath(QString pPath) = 0;
    virtual void slot_initializeData(QSharedPointer<qx::model::ProfileModel> profile) = 0;
    virtual void slot_unInitializeData() = 0;
    virtual void slot_startMailerBackup(QSharedPointer<qx::model::SyncStartModel> model) = 0;
    virtual void slot_stopMailerBackup() = 0;
};

} // namespace controller
} // namespace qx
