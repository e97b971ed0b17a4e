// Online account requests and the handlers of the online events.
//
// The remembered online password and the page links (they carry the
// account's automatic login) are never written to a log or trace.
#include "core/BackupActionController.h"

#include "core/EngineSecret.h"
#include "core/EngineText.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/TreeItem.h"
#include "parser/DeviceCapacityParser.h"

#include <QDomDocument>

#include <qxBackup.h>

namespace qx {
namespace core {

void BackupActionController::onlineCreateAccount(const QString& login, const QString& password,
                                                 const QString& itemCode, const QString& language,
                                                 const QString& country, bool optInService, bool optInPartner)
{
    // Not read: a failure stays pending for the poller.
    const EngineSecret secret(password);
    qxBackup_OnlineCreateAccount(toEngine(login).c_str(), secret.c_str(), toEngine(itemCode).c_str(),
                                 toEngine(language).c_str(), toEngine(country).c_str(), optInService,
                                 optInPartner);
}

void BackupActionController::onlineLogin(const QString& login, const QString& password, const QString& country)
{
    // The login is kept in the open profile at once; without one, nothing is
    // saved and the engine is still asked.
    const QSharedPointer<model::BackupProfileModel> profile =
        qSharedPointerDynamicCast<model::BackupProfileModel>(model::ModelLazyFactory::getLoginProfileModel()->getProfile());
    // The cast gives null both when no profile is open and when the open one is not a
    // BackupProfileModel.
    if (!profile.isNull()) {
        profile->setOnlineLogin(login);
        saveOptions(profile, true);
    }
    // Remembered for setOnlineLoginInfo before the outcome is known, as the engine has not been
    // asked yet at this point.
    onlineLoginName = login;
    onlinePassword = password;
    // Not read: the outcome comes as kinds 38 and 39.
    const EngineSecret secret(password);
    qxBackup_OnlineSetCredential(toEngine(login).c_str(), secret.c_str(), toEngine(country).c_str());
}

namespace {

// Starts an online job; a refusal is cleared and reported by nothing.
void startOnlineJob(const wchar_t* job)
{
    // The start itself is not judged by a return value: the last error is read afterwards, and an
    // empty text means the job was accepted.
    qxBackup_StartSync(job);
    if (!fromEngine(qxBackup_GetLastError(nullptr)).isEmpty())
        qxBackup_ClearLastError();
}

} // namespace

// Where online backup is not supported the call does nothing and emits nothing. stopOnlineBackup
// and startOnlineVaultBackup are guarded in the same way.
void BackupActionController::startOnlineBackup()
{
    if (isOnlineSupported())
        startOnlineJob(L"online");
}

void BackupActionController::stopOnlineBackup()
{
    if (isOnlineSupported())
        qxBackup_StopSync(L"online");
}

QString BackupActionController::onlineGetPurchaseLink(bool relogin)
{
    return fromEngine(qxBackup_OnlineGetPurchaseLink(relogin));
}

QString BackupActionController::onlineGetSearchLink(bool relogin)
{
    return fromEngine(qxBackup_OnlineGetSearchLink(relogin));
}

QString BackupActionController::onlineGetMyAccountLink()
{
    return fromEngine(qxBackup_OnlineGetMyAccountLink());
}

// The result of clearedError is dropped, so the caller does not learn of a refusal.
void BackupActionController::setOnlineProvider(QString provider)
{
    clearedError(fromEngine(qxBackup_OnlineSetProvider(toEngine(provider).c_str())));
}

void BackupActionController::setOnlineLoginInfo(const QString& country)
{
    // Without a login of this run the engine uses the account stored in the
    // profile.
    const std::wstring place = toEngine(country);
    // Login and password count only as a pair. If either is empty, both go to the engine as null,
    // so a remembered login is never sent without its password.
    if (onlineLoginName.isEmpty() || onlinePassword.isEmpty()) {
        qxBackup_OnlineSetInfo(place.c_str(), nullptr, nullptr);
        return;
    }
    const EngineSecret password(onlinePassword);
    qxBackup_OnlineSetInfo(place.c_str(), toEngine(onlineLoginName).c_str(), password.c_str());
}

void BackupActionController::startOnlineVaultBackup()
{
    if (isOnlineSupported())
        startOnlineJob(L"onlineVault");
}

// Starts nothing itself: it passes the wish on by signal, and what follows is up to the receivers.
void BackupActionController::startOnlineBackupRequest(bool start)
{
    emit signal_processBackupOnlineCondition(start);
}

// An error gives the pair 0 and 0, which a caller cannot tell from an account whose two figures
// really are zero.
QPair<qint64, qint64> BackupActionController::onlineGetAccountSpace()
{
    const QString answer = fromEngine(qxBackup_OnlineGetAccountSpace());
    if (clearedError(answer))
        return qMakePair(qint64(0), qint64(0));
    QPair<qint64, qint64> space(0, 0);
    QDomDocument document;
    document.setContent(answer);
    // The answer's root must be an "event" element. It is parsed under the kind REQ_ONLINE_SPACE,
    // so the parser that serves processOnlineSpace serves this direct request too.
    parser::DeviceCapacityParser::parseAccountSpace(document.firstChildElement(QStringLiteral("event")), space,
                                                    REQ_ONLINE_SPACE);
    return space;
}

void BackupActionController::refreshOnlineDao()
{
    const QString root = getRootId(QString(), model::ETREE_ONLINE);
    clearedError(fromEngine(qxBackup_RefreshLocalDao(toEngine(root).c_str())));
}

// As in secureDropItems, a drop from the network also returns true. onlineDropInProgress is raised
// only for a sent one, which is what later allows endOnlineDrop to act.
bool BackupActionController::uploadDroppedItems(const QString& destination, const QList<QUrl>& urls)
{
    const DropOutcome outcome = dropLocalFiles(&qxBackup_uploadDroppedItems, destination, urls);
    if (outcome == DropOutcome::Sent)
        onlineDropInProgress = true;
    return outcome != DropOutcome::Refused;
}

void BackupActionController::endOnlineDrop()
{
    // Without this guard, an end event with no online drop under way would lower syncInProgress
    // while another run still needs it.
    if (!onlineDropInProgress)
        return;
    onlineDropInProgress = false;
    syncInProgress = false;
}

// Lowers no flag itself. onlineDropInProgress and syncInProgress stay up until endOnlineDrop runs,
// which happens on the event REQ_ONLINE_DROP_END.
void BackupActionController::stopUploadDroppedItems()
{
    qxBackup_stopUploadDroppedItems();
}

void BackupActionController::processOnlineAccount(const QDomElement& event, lastRequestType_t kind)
{
    emit signal_processOnlineAccount(event, kind);
}

void BackupActionController::processOnlineBackup(const QDomElement& event, lastRequestType_t kind)
{
    // An error is announced only through signal_processOnlineBackupError, so receivers of
    // signal_processOnlineBackup do not see this kind.
    if (kind == REQ_ONLINE_BACKUP_ERROR)
        processOnlineBackupError(event);
    else
        emit signal_processOnlineBackup(event, kind);
}

void BackupActionController::processOnlineBackupError(const QDomElement& event)
{
    const QDomElement error = event.firstChildElement(QStringLiteral("error"));
    if (event.isNull() || error.isNull())
        return;
    bool read = false;
    // A missing or unreadable code leaves read false. Code 769 gives ACCOUNT_FULL, while a code
    // such as 12 matches no case and the signal still goes out, with an empty text.
    const int code = error.firstChildElement(QStringLiteral("code")).text().toInt(&read);
    QString text;
    if (read && code == 8)
        text = QStringLiteral("NO_CONNECTION");
    else if (read && code == 769)
        text = QStringLiteral("ACCOUNT_FULL");
    else if (read && code == 6)
        text = QStringLiteral("ACCOUNT_EXPIRED");
    emit signal_processOnlineBackupError(text);
}

void BackupActionController::processOnlineSpace(const QDomElement& event, lastRequestType_t kind)
{
    QPair<qint64, qint64> space(0, 0);
    parser::DeviceCapacityParser::parseAccountSpace(event, space, kind);
    emit signal_onlineSpace(space);
}

void BackupActionController::processInternetConnection(const QDomElement& event, lastRequestType_t /*kind*/)
{
    // Only the exact value "active" is announced. Any other status, or a missing element, passes
    // without a signal.
    if (event.firstChildElement(QStringLiteral("internet")).attribute(QStringLiteral("status")) ==
        QLatin1String("active"))
        emit signal_internetConnected();
}

void BackupActionController::processOnlineBackupDropEvents(const QDomElement& event, lastRequestType_t kind)
{
    // The flags come down before the signal, so a directly connected receiver already sees the
    // drop as ended.
    if (kind == REQ_ONLINE_DROP_END)
        endOnlineDrop();
    emit signal_processOnlineBackupDrop(event, kind);
}

} // namespace core
} // namespace qx
