// Profile requests and the handlers of the profile events.
#include "core/BackupActionController.h"

#include "branding/BrandingSingleton.h"
#include "core/DesktopSettings.h"
#include "core/EngineSecret.h"
#include "core/EngineText.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "parser/ProfileParser.h"

#include <QDomDocument>
#include <QStringList>

#include <qxBackup.h>

namespace qx {
namespace core {

namespace {

const char kChangePasswordError[] = "CHANGE_PWD_ERROR";

QSharedPointer<model::ProfileModel> currentProfile()
{
    return model::ModelLazyFactory::getLoginProfileModel()->getProfile();
}

} // namespace

void BackupActionController::createProfile(QSharedPointer<model::ProfileModel> profile)
{
    // Without a profile there is nothing to create: the answer of a failed
    // creation.
    if (profile.isNull()) {
        processCreateProfileResult(QString());
        return;
    }
    const EngineSecret password(profile->getProfilePassword1());
    // A word answers; an error document (a pending error refused the call)
    // stays pending for the poller.
    const QString answer = fromEngine(qxBackup_CreateProfile(
        toEngine(profile->getProfileName()).c_str(), password.c_str(), toEngine(profile->getProfileHint()).c_str()));
    processCreateProfileResult(answer);
}

void BackupActionController::processCreateProfileResult(QString answer)
{
    RequestResult result;
    if (answer == QLatin1String("EXISTING"))
        result = RequestResult::fromValue(QStringLiteral("65719"), QStringLiteral("MEDIUM"),
                                          QStringLiteral("Profile already exist"), true);
    else if (answer == QLatin1String("DISK_FULL"))
        result = RequestResult::fromValue(QStringLiteral("65761"), QStringLiteral("MEDIUM"),
                                          QStringLiteral("Error disk full"), true);
    else if (answer != QLatin1String("SUCCESS"))
        result = RequestResult::fromValue(QStringLiteral("65737"), QStringLiteral("MEDIUM"),
                                          QStringLiteral("Profile creation error"), true);
    emit signal_requestProcessed(REQ_CREATE_PROFILE, result);
}

bool BackupActionController::deleteProfile(QSharedPointer<model::ProfileModel> profile)
{
    if (profile.isNull())
        return false;
    return !clearedError(fromEngine(qxBackup_DeleteProfile(toEngine(profile->getProfileName()).c_str())));
}

// No card of the owner is kept by this controller: the answer comes at once.
void BackupActionController::loadLostAndFound(QSharedPointer<model::LostAndFoundModel> /*model*/)
{
    emit signal_loadLostAndFoundResult(false);
}

void BackupActionController::saveLostAndFound(QSharedPointer<model::LostAndFoundModel> /*model*/)
{
    emit signal_saveLostAndFoundResult(false);
}

void BackupActionController::listProfiles(QList<QSharedPointer<model::ProfileModel> >& list)
{
    const QString answer = fromEngine(qxBackup_ListProfiles());
    const RequestResult result = RequestResult::fromXml(answer);
    if (result.isError()) {
        qxBackup_ClearLastError();
        return;
    }
    QStringList names;
    parser::ProfileParser::loadList(answer, names);
    for (const QString& name : names) {
        const QSharedPointer<model::BackupProfileModel> profile(new model::BackupProfileModel);
        // A profile that cannot be read is left out.
        if (readProfile(name, *profile, false))
            list << profile;
    }
    emit signal_requestProcessed(REQ_LIST_PROFILES, result);
}

void BackupActionController::listProfilesWithDamaged(QList<QSharedPointer<model::ProfileModel> >& list)
{
    const QString answer = fromEngine(qxBackup_ListProfiles());
    const RequestResult result = RequestResult::fromXml(answer);
    if (result.isError()) {
        qxBackup_ClearLastError();
        return;
    }
    // The extended list marks the profiles the engine cannot read; the
    // plain one leaves out those whose folder cannot even be looked into.
    QList<ProfileTupple> marked;
    const QString extended = fromEngine(qxBackup_ListProfilesExt(L"", true));
    if (!clearedError(extended))
        parser::ProfileParser::loadDefaultProfileList(extended, marked);
    QList<ProfileTupple> damaged;
    for (const ProfileTupple& tuple : marked)
        if (!tuple.damaged.isEmpty())
            damaged << tuple;
    const auto damagedModel = [](const ProfileTupple& tuple) {
        const QSharedPointer<model::BackupProfileModel> profile(new model::BackupProfileModel);
        profile->setProfileName(tuple.name);
        profile->setEncrypted(true);
        profile->setDamage(tuple.damaged);
        return profile;
    };
    QStringList names;
    parser::ProfileParser::loadList(answer, names);
    for (const QString& name : names) {
        const QSharedPointer<model::BackupProfileModel> profile(new model::BackupProfileModel);
        if (readProfile(name, *profile, false)) {
            list << profile;
            continue;
        }
        for (int i = 0; i < damaged.size(); ++i) {
            if (damaged.at(i).name == name) {
                list << damagedModel(damaged.takeAt(i));
                break;
            }
        }
    }
    for (const ProfileTupple& tuple : damaged)
        list << damagedModel(tuple);
    emit signal_requestProcessed(REQ_LIST_PROFILES, result);
}

bool BackupActionController::readProfile(const QString& name, model::ProfileModel& model, bool replaceRules)
{
    const QString answer = fromEngine(qxBackup_ReadProfile(toEngine(name).c_str()));
    if (clearedError(answer))
        return false;
    // Only a backup profile takes the document; an answer without a whole
    // profile document reads nothing, which is no success.
    model::BackupProfileModel* profile = dynamic_cast<model::BackupProfileModel*>(&model);
    QDomDocument document;
    if (profile == nullptr || !document.setContent(answer))
        return false;
    const QDomElement element = document.firstChildElement(QStringLiteral("profile"));
    if (element.isNull())
        return false;
    parser::ProfileParser::load(element, *profile, replaceRules);
    return true;
}

void BackupActionController::saveOptions(QSharedPointer<model::ProfileModel> profile, bool)
{
    // The profile is being closed: what it holds is no longer the engine's.
    if (logOffInProgress)
        return;
    const QSharedPointer<model::BackupProfileModel> backup = profile.dynamicCast<model::BackupProfileModel>();
    if (backup.isNull())
        return;
    const QString answer = fromEngine(qxBackup_UpdateCurrentProfile(toEngine(backup->toString()).c_str()));
    if (clearedError(answer))
        qWarning("the profile's options were not stored: %s",
                 qPrintable(RequestResult::fromXml(answer).getMessage()));
}

bool BackupActionController::setCurrentProfile(const QString& name, const QString& password)
{
    return setCurrentProfile(name, password, nullptr);
}

bool BackupActionController::setCurrentProfile(const QString& name, const QString& password, RequestResult* refusal)
{
    // What an earlier opening reported is no cause of this one.
    openDamage = StoreDamage();
    const EngineSecret secret(password);
    const QString answer = fromEngine(qxBackup_SetCurrentProfile(toEngine(name).c_str(), secret.c_str()));
    const RequestResult result = RequestResult::fromXml(answer);
    if (!result.isError())
        return true;
    qxBackup_ClearLastError();
    if (refusal != nullptr)
        *refusal = result;
    return false;
}

StoreDamage BackupActionController::takeOpenDamage()
{
    const StoreDamage taken = openDamage;
    openDamage = StoreDamage();
    return taken;
}

StoreDamage BackupActionController::takeFolderDamage()
{
    const StoreDamage taken = folderDamage;
    folderDamage = StoreDamage();
    return taken;
}

void BackupActionController::processDamageReport(const QDomElement& event)
{
    const StoreDamage damage = StoreDamage::fromEvent(event);
    if (damage.store != QLatin1String("catalogue"))
        return;
    if (damage.damage == QLatin1String("folders")) {
        folderDamage = damage;
        emit signal_folderDamageHeard();
    } else {
        openDamage = damage;
    }
}

bool BackupActionController::changeProfilePassword()
{
    // The engine checks the old password by opening the profile again; its
    // answer (profile_loaded or wrong_password) ends the change.
    const QSharedPointer<model::ProfileModel> profile = currentProfile();
    if (!profile.isNull() && setCurrentProfile(profile->getProfileName(), profile->getProfilePasswordOld())) {
        passwordChangeInProgress = true;
        return true;
    }
    // The password window waits for one answer whatever happens; it comes
    // after this call has returned, as the engine's would.
    QMetaObject::invokeMethod(
        this, [this] { emit signal_pwdChangeResult(QLatin1String(kChangePasswordError)); }, Qt::QueuedConnection);
    return false;
}

void BackupActionController::loadProfileResultForChangeProfilePassword(bool wrongPassword)
{
    QString text;
    if (wrongPassword) {
        text = QStringLiteral("WRONG_PWD");
    } else {
        const QSharedPointer<model::ProfileModel> profile = currentProfile();
        QString answer;
        if (!profile.isNull()) {
            const EngineSecret password(profile->getProfilePassword1());
            answer = fromEngine(qxBackup_ChangeCurrentProfilePassword(
                password.c_str(), toEngine(profile->getProfileHintNew()).c_str()));
        }
        if (profile.isNull() || clearedError(answer)) {
            text = QLatin1String(kChangePasswordError);
        } else {
            // The engine has stored the new password: from here on only it
            // opens the profile, so the change is reported done whatever
            // the save and the read-back that follow say.
            profile->setProfileHint(profile->getProfileHintNew());
            saveOptions(profile, true);
            if (!readProfile(profile->getProfileName(), *profile, false))
                qWarning("the profile could not be read back after its password changed");
        }
    }
    // Cleared first: a receiver may start another change.
    passwordChangeInProgress = false;
    emit signal_pwdChangeResult(text);
}

QList<ProfileTupple> BackupActionController::listProfilesForCurrentComputer(bool all)
{
    // An error document lists nothing; the error is the poller's to report.
    QList<ProfileTupple> tuples;
    parser::ProfileParser::loadDefaultProfileList(fromEngine(qxBackup_ListProfilesExt(L"", all)), tuples);
    return tuples;
}

bool BackupActionController::isBrotherProfileExisting()
{
    return !listProfilesForCurrentComputer(false).isEmpty();
}

DefaultProfileEntry BackupActionController::getProfileManagerDefaultProfile(bool all)
{
    DefaultProfileEntry entry;
    for (const ProfileTupple& tuple : listProfilesForCurrentComputer(all)) {
        if (tuple.isDefault) {
            entry.name = tuple.name;
            entry.doCrypt = tuple.doCrypt;
            entry.recovery = tuple.recovery;
            break;
        }
    }
    return entry;
}

void BackupActionController::setProfileManagerDefaultProfile(const QString& name)
{
    qxBackup_SetDefaultProfile(toEngine(name).c_str());
}

bool BackupActionController::logOffCurrentProfile()
{
    const bool done = !clearedError(fromEngine(qxBackup_LogOffCurrentProfile()));
    emit signal_mailerSettingsUnload();
    return done;
}

void BackupActionController::updateLastBackupDate()
{
    DesktopSettings::setLastBackupDate();
}

void BackupActionController::processDeleteProfileResult(const QDomElement& /*event*/, lastRequestType_t /*kind*/)
{
    emit signal_profileDeleted();
}

void BackupActionController::processLoadProfile(const QDomElement& event, lastRequestType_t kind)
{
    const RequestResult result = RequestResult::fromXml(event);
    if (passwordChangeInProgress) {
        loadProfileResultForChangeProfilePassword(false);
        return;
    }
    const QSharedPointer<model::ProfileModel> profile = currentProfile();
    if (profile.isNull()) {
        // An engine that needs an update has loaded nothing: that is no login.
        if (kind == REQ_PROFILE_LOADED)
            emit signal_requestProcessed(REQ_PROFILE_LOADED, result);
        return;
    }
    const QSharedPointer<model::BackupProfileModel> backup = profile.dynamicCast<model::BackupProfileModel>();
    if (!backup.isNull())
        parser::ProfileParser::load(event, *backup, false);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->isBackupMailerSupported())
        emit signal_mailerSettingsLoad(profile);
    if (kind != REQ_PROFILE_LOADED)
        return;
    if (!backup.isNull() && !backup->getOnlinePwd().isEmpty())
        setOnlineLoginInfo(QString());
    emit signal_loggedIn();
    emit signal_processBackupOnlineCondition(false);
    emit signal_requestProcessed(REQ_PROFILE_LOADED, result);
}

void BackupActionController::processLoadProfileError(const QDomElement& /*event*/, lastRequestType_t /*kind*/)
{
    if (passwordChangeInProgress)
        loadProfileResultForChangeProfilePassword(true);
    else
        emit signal_requestProcessed(REQ_WRONG_PASSWORD, RequestResult());
}

void BackupActionController::processSummary(const QDomElement& event, lastRequestType_t /*kind*/)
{
    // Events still queued when the profile was closed find none.
    const QSharedPointer<model::ProfileModel> profile = currentProfile();
    if (profile.isNull())
        return;
    parser::ProfileParser::parseSummary(event, profile);
    emit signal_selectedProfileChanged(profile);
}

void BackupActionController::processLogOffEvent(bool begin)
{
    logOffInProgress = begin;
    if (!begin)
        emit signal_loggedOff();
}

void BackupActionController::scanDeviceEnd(const QDomElement& /*event*/, lastRequestType_t /*kind*/) {}

void BackupActionController::saveBeforeStop()
{
    const QSharedPointer<model::BackupProfileModel> profile =
        currentProfile().dynamicCast<model::BackupProfileModel>();
    if (profile.isNull() || !profile->getOptionModel()->isSetupDone())
        return;
    saveOptions(profile, false);
    qxBackup_ClearLastError();
}

} // namespace core
} // namespace qx
