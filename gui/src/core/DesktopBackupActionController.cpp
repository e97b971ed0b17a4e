/*
 * Passes the desktop edition's profile requests to the engine and turns its XML answers into
 * profile models. A listing goes through entriesOf to plain entries, and listProfiles makes models
 * of them with convertProfileTupleIntoProfileList; the end of a device scan takes that same second
 * step. When the engine refuses, listProfiles and moveCurrentProfile clear its error, while
 * scanDevices and listProfilesForCurrentComputer leave it pending.
 */
#include "core/DesktopBackupActionController.h"

#include "branding/BrandingSingleton.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/EngineText.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "parser/ProfileParser.h"

#include <QDomDocument>

#include <qxBackup.h>

namespace qx {
namespace core {

namespace {

// The entries of a catalogue listing; none for an error document.
QList<ProfileTupple> entriesOf(const QString& answer)
{
    // QDom keeps what it read before a fault: a cut listing lists nothing.
    QDomDocument document;
    QList<ProfileTupple> entries;
    if (document.setContent(answer))
        parser::ProfileParser::loadListDesktop(document.firstChildElement(QStringLiteral("profiles")), entries);
    return entries;
}

} // namespace

QSharedPointer<DesktopBackupActionController> DesktopBackupActionController::getInstance()
{
    return ActionControllerLazyFactory::getActionController(branding::IBranding::PRODUCT_LINE_BACKUP)
        .objectCast<DesktopBackupActionController>();
}

void DesktopBackupActionController::setupEngine(const QString& /*provider*/)
{
    qxBackupDesktop_Setup();
    // Started after the setup, so that no tick of the timer meets an engine that is not set up.
    pollerTimer.start(kPollerIntervalMs);
}

// Appends to the list without emptying it. A refusal leaves the list as it was and sends no
// signal; on success the signal follows once the list is filled.
void DesktopBackupActionController::listProfiles(QList<QSharedPointer<model::ProfileModel> >& list)
{
    const QString answer = fromEngine(qxBackupDesktop_ListProfiles());
    const RequestResult result = RequestResult::fromXml(answer);
    if (result.isError()) {
        qxBackup_ClearLastError();
        return;
    }
    convertProfileTupleIntoProfileList(list, entriesOf(answer));
    emit signal_requestProcessed(REQ_LIST_PROFILES, result);
}

QList<ProfileTupple> DesktopBackupActionController::listProfilesForCurrentComputer(bool /*all*/)
{
    return entriesOf(fromEngine(qxBackupDesktop_ListProfiles()));
}

void DesktopBackupActionController::setProfileManagerDefaultProfile(const QString& name)
{
    // The temporary wide string lives until the call returns, so its pointer is valid for the
    // whole call but no longer.
    qxBackupDesktop_SetDefaultProfile(toEngine(name).c_str());
}

// Of three entries, one readable and available, one readable but away and one unreadable, the
// first and the last are listed, the last as unavailable.
void DesktopBackupActionController::convertProfileTupleIntoProfileList(
    QList<QSharedPointer<model::ProfileModel> >& list, QList<ProfileTupple> entries)
{
    for (const ProfileTupple& entry : entries) {
        QSharedPointer<model::BackupProfileModel> profile(new model::BackupProfileModel);
        if (readProfile(entry.name, *profile, false)) {
            profile->setAvailable(entry.available);
            profile->setDefaultProfile(entry.isDefault);
            profile->setProfileDestination(entry.destination);
            // A readable profile whose destination is away is not offered.
            if (profile->isAvailable())
                list << profile;
            continue;
        }
        // Listed under its name, so that the user sees it exists.
        profile.reset(new model::BackupProfileModel);
        // The fresh model drops whatever the failed read put into the first one; only the entry's
        // own data is filled in.
        profile->setLogoName(entry.name);
        profile->setAvailable(false);
        profile->setDefaultProfile(entry.isDefault);
        profile->setProfileDestination(entry.destination);
        list << profile;
    }
}

// The signal goes out even when nothing was found, with an empty list.
void DesktopBackupActionController::scanDeviceEnd(const QDomElement& event, lastRequestType_t /*kind*/)
{
    QList<ProfileTupple> entries;
    parser::ProfileParser::loadListDesktop(event, entries);
    QList<QSharedPointer<model::ProfileModel> > profiles;
    convertProfileTupleIntoProfileList(profiles, entries);
    emit signal_availableProfileList(profiles);
}

bool DesktopBackupActionController::scanDevices(const QString& path)
{
    const QString answer = fromEngine(qxBackupDesktop_ScanDevices(toEngine(path).c_str()));
    return !RequestResult::fromXml(answer).isError();
}

bool DesktopBackupActionController::moveCurrentProfile(QDir destination)
{
    const QString target = destination.absolutePath();
    if (clearedError(fromEngine(qxBackupDesktop_MoveCurrentProfile(toEngine(target).c_str()))))
        return false;
    // The engine put the profile's folder into the data folder under the
    // destination.
    QString moved = QDir::toNativeSeparators(target);
    // A root already ends with the separator: with a data folder named "Data", "/" gives "/Data"
    // and "/mnt/usb" gives "/mnt/usb/Data".
    if (!moved.endsWith(QDir::separator()))
        moved += QDir::separator();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull())
        moved += edition->getDataFolderName();
    const QSharedPointer<model::ProfileModel> profile = model::ModelLazyFactory::getLoginProfileModel()->getProfile();
    if (!profile.isNull())
        profile->setProfileDestination(moved);
    // Sent after the destination is changed, so that directly connected slots find the new folder
    // in the profile; sent also when there is no current profile.
    emit signal_profileMoved();
    return true;
}

} // namespace core
} // namespace qx
