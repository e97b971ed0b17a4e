/*
 * Keeps the online account's login state and decides when an online backup may start, driven by
 * events from the backup controller. Account events end in the profile model, in isLogged and in
 * signal_switchOnlineState; backup events feed backupProgress and the running flag. Failure
 * statuses meet in onlineErrorHandler, which informs the user and returns the reason its caller
 * may pass on. A start request, from the backup controller or from the timer, goes through
 * readyForOnlineBackup and isLogged before the engine is asked. Messages and the terms dialog run
 * modally, so other events can arrive in the middle of a handler.
 */
#include "controller/OnlineBackupController.h"

#include "branding/BrandingSingleton.h"
#include "controller/FlowDialogs.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "model/BackupProfileModel.h"
#include "model/HostInfoModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "parser/EventParser.h"
#include "view/frame/MessageDialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDomDocument>
#include <QPointer>
#include <QScopedPointer>

#include <qxBackup.h>

namespace qx {
namespace controller {

using online::onlineError_t;

namespace {

// Set by getInstance and cleared by releaseInstance. Code that can run late, such as the event
// parser's counters callback, tests it for null first.
QSharedPointer<OnlineBackupController> s_instance;
bool s_released = false;

// After the event loop has returned, with the application object: the
// controller and its timer go before the Qt objects they rely on.
void releaseInstance()
{
    // Raised before the instance goes: a getInstance call made during or after the teardown then
    // answers null instead of building a new controller among dying Qt objects.
    s_released = true;
    if (!s_instance.isNull())
        s_instance->stopTimer();
    s_instance.clear();
}

// Asked afresh at each call, and it may be null; the two helpers below then answer false, so no
// edition's special behaviour applies.
QSharedPointer<branding::IBranding> edition()
{
    return branding::BrandingSingleton::getBranding();
}

bool isOnlineEdition()
{
    const QSharedPointer<branding::IBranding> e = edition();
    return !e.isNull() && e->isOnlineBackup();
}

bool isVaultEdition()
{
    const QSharedPointer<branding::IBranding> e = edition();
    return !e.isNull() && e->isLockvane();
}

} // namespace

// Creates the controller on first use and answers null once it has been released, so callers must
// test the result. Since s_released is not lowered again, the controller is built once and the
// post routine registered once.
QSharedPointer<OnlineBackupController> OnlineBackupController::getInstance()
{
    if (s_instance.isNull() && !s_released) {
        s_instance.reset(new OnlineBackupController);
        qAddPostRoutine(&releaseInstance);
    }
    return s_instance;
}

OnlineBackupController::OnlineBackupController()
    : internetConnected(false), isLogged(false), onAdvancedSettingWidget(false), onlineBackupRunning(false),
      loginStartedFromGui(false)
{
    // Registered under its full name so that signals carrying this type can also be delivered
    // through queued connections.
    qRegisterMetaType<online::onlineError_t>("qx::online::onlineError_t");
    connectSources();
    connect(&onlineTimer, &QTimer::timeout, this, &OnlineBackupController::slot_timeout);
    // The event log's online lines count with this controller's counters,
    // while it lives.
    parser::EventParser::setOnlineCounters([] {
        // Without an instance these counts go back as constructed, so the callback, which captures
        // nothing, can outlive the controller.
        parser::OnlineBackupCounts counts;
        if (!s_instance.isNull()) {
            const BackupProgress* progress = s_instance->getBackupProgress();
            counts.backedup = progress->backedupCount();
            counts.processed = progress->processedCount();
            counts.maxToProcess = progress->maxToProcessCount();
        }
        return counts;
    });
}

OnlineBackupController::~OnlineBackupController() = default;

// Fetches the sources and connects to them; used by the constructor and by resetForTesting. It
// does not look for existing connections: calling it again without disconnecting first would run
// each slot twice per signal.
void OnlineBackupController::connectSources()
{
    actionController = core::BackupActionController::getInstance();
    hostInfoModel = model::ModelLazyFactory::getHostInfoModel();
    core::BackupActionController* c = actionController.data();
    if (c != nullptr) {
        connect(c, &core::BackupActionController::signal_processOnlineBackupError, this,
                &OnlineBackupController::slot_processOnlineBackupError);
        connect(c, &core::BackupActionController::signal_processBackupOnlineCondition, this,
                &OnlineBackupController::slot_processBackupOnlineCondition);
        connect(c, &core::BackupActionController::signal_processOnlineAccount, this,
                &OnlineBackupController::slot_processOnlineAccount);
        connect(c, &core::BackupActionController::signal_processOnlineBackup, this,
                &OnlineBackupController::slot_processOnlineBackup);
        connect(c, &core::BackupActionController::signal_onlineSpace, this,
                &OnlineBackupController::slot_processOnlineSpace);
        connect(c, &core::BackupActionController::signal_engineStarted, this,
                &OnlineBackupController::slot_getSlaList);
    }
    const QSharedPointer<core::AppActionController> services = core::AppActionController::getInstance();
    if (!services.isNull())
        connect(services.data(), &core::AppActionController::signal_proxyChanged, this,
                &OnlineBackupController::slot_getSlaList);
}

// Brings the one instance back to its starting state without replacing it. The old sources are
// disconnected before connectSources fetches the current ones, otherwise the slots would be
// connected twice. The timer is stopped, but its connection from the constructor stays.
void OnlineBackupController::resetForTesting()
{
    if (!actionController.isNull())
        disconnect(actionController.data(), nullptr, this, nullptr);
    const QSharedPointer<core::AppActionController> services = core::AppActionController::getInstance();
    if (!services.isNull())
        disconnect(services.data(), nullptr, this, nullptr);
    onlineTimer.stop();
    internetConnected = false;
    isLogged = false;
    onAdvancedSettingWidget = false;
    selectedCountry.clear();
    slaCountries.clear();
    backupProgress = BackupProgress();
    onlineBackupRunning = false;
    loginStartedFromGui = false;
    termsDialogOpen = false;
    openMessages.clear();
    connectSources();
}

// Null when no profile is set or when it is not a backup profile, because of the dynamic cast. The
// functions below test for this each time and do not keep the pointer between events.
QSharedPointer<model::BackupProfileModel> OnlineBackupController::profile() const
{
    return qSharedPointerDynamicCast<model::BackupProfileModel>(
        model::ModelLazyFactory::getLoginProfileModel()->getProfile());
}

void OnlineBackupController::saveProfile(const QSharedPointer<model::BackupProfileModel>& p)
{
    if (!actionController.isNull() && !p.isNull())
        actionController->saveOptions(p, true);
}

// Saves first, so that whoever hears the signal finds the profile already stored; callers
// therefore change the profile before calling. The logged value only travels in the signal:
// isLogged is not set here.
void OnlineBackupController::changeOnlineState(bool logged, onlineError_t reason)
{
    saveProfile(profile());
    emit signal_switchOnlineState(logged, reason);
}

// --- The terms country list.

void OnlineBackupController::slot_getSlaList()
{
    // A pending error would make the export refuse and answer it, and the
    // clear below would take it from the poller: it stays, and so does the
    // list, until the next engine start or proxy change.
    if (qxBackup_IsErrorSet() != 0)
        return;
    const QString answer = core::fromEngine(qxBackup_OnlineGetSLACountryList());
    // A failure leaves an error of criticity FATAL, which the poller would
    // take for the engine's end.
    qxBackup_ClearLastError();
    // The signal follows whatever the answer was, so listeners must accept an empty list.
    loadSLAList(answer);
    emit signal_slaListChanged();
}

// Replaces the whole list. The clear comes before the parse, so an unreadable answer leaves it
// empty rather than stale. For example, a result element holding one sla element with country "FR"
// and text "France" gives the single entry {"FR", "France"}; elements of other names are skipped.
void OnlineBackupController::loadSLAList(const QString& xml)
{
    slaCountries.clear();
    QDomDocument document;
    if (!document.setContent(xml))
        return;
    const QDomElement result = document.firstChildElement(QStringLiteral("result"));
    for (QDomElement sla = result.firstChildElement(QStringLiteral("sla")); !sla.isNull();
         sla = sla.nextSiblingElement(QStringLiteral("sla")))
        slaCountries << core::onlineCountry{sla.attribute(QStringLiteral("country")), sla.text()};
}

// --- The account events.

void OnlineBackupController::slot_processOnlineAccount(const QDomElement& pResult,
                                                       core::lastRequestType_t kind)
{
    // Empty when the event has no status element. A login end then counts as a failure, while a
    // creation end fails only on the word FAILED.
    const QString status = pResult.firstChildElement(QStringLiteral("status")).text();
    if (kind == core::REQ_ONLINE_SET_CREDENTIAL_END)
        processLoginEnd(pResult, status);
    else if (kind == core::REQ_CREATE_ONLINE_ACCOUNT_END)
        processCreationEnd(pResult, status);
}

void OnlineBackupController::processLoginEnd(const QDomElement& event, const QString& status)
{
    onlineError_t reason = online::ONLINE_ERROR_NONE;
    if (status == QLatin1String("SUCCESS")) {
        const QSharedPointer<model::BackupProfileModel> p = profile();
        if (!p.isNull()) {
            // The event's account data go in before the space is asked for and everything is saved
            // together; without a backup controller both figures are stored as "0".
            p->setOnlineInfo(event);
            const QPair<qint64, qint64> space = actionController.isNull()
                                                    ? qMakePair(qint64(0), qint64(0))
                                                    : actionController->onlineGetAccountSpace();
            p->setUsedOnlineSpace(QString::number(space.first));
            p->setTotalOnlineSpace(QString::number(space.second));
            // From now on a wrong password or an unknown account is reported as such:
            // onlineErrorHandler offers the migration dialog for provider "1" only.
            p->setProviderID(QStringLiteral("2"));
            saveProfile(p);
            if (onAdvancedSettingWidget)
                p->getOptionModel()->selectSyncRuleLocation(model::ONLINE);
        }
        // The profile decides, not the status alone: SUCCESS without a profile, or with one that
        // does not count as logged, leaves isLogged false.
        isLogged = !p.isNull() && p->isOnlineLogged();
        if (isOnlineEdition() && loginStartedFromGui)
            emit signal_onlineLoginSuccess();
    } else {
        // Lowered before the handler runs, because that may open a modal dialog: a timer tick
        // arriving meanwhile must not start a backup on the failed login.
        isLogged = false;
        reason = onlineErrorHandler(status);
    }
    // The state as it stands now: events handled while a message was open
    // may have changed it.
    emit signal_switchOnlineState(isLogged, reason);
}

void OnlineBackupController::processCreationEnd(const QDomElement& event, const QString& status)
{
    const QSharedPointer<model::BackupProfileModel> p = profile();
    // Any status but FAILED is taken as an account created and is handed on as it came. The signal
    // goes out before the profile is filled, so a directly connected listener still finds the
    // earlier account data there. The login state waits for a login end event.
    if (status != QLatin1String("FAILED")) {
        emit signal_onlineCreateLoginAccountResult(status);
        if (!p.isNull())
            p->setOnlineInfo(event);
        return;
    }
    if (!p.isNull()) {
        // The profile must not keep the credentials of an account that was not created.
        p->setOnlineLogin(QString());
        p->setOnlinePwd(QString());
    }
    // A missing or non-numeric code reads as 0 and so takes the general failure branch; 4 and 8
    // are the two codes with their own message.
    const int code = event.firstChildElement(QStringLiteral("errorCode")).text().trimmed().toInt();
    onlineError_t reason;
    if (code == 4) {
        emit signal_onlineCreateLoginAccountResult(QStringLiteral("QT_OB_EMAIL_ALREADY_EXIST"));
        reason = online::ONLINE_ERROR_EMAIL_EXISTS;
    } else if (code == 8) {
        emit signal_noConnection();
        emit signal_onlineCreateLoginAccountResult(QStringLiteral("QT_BACKUP_ONLINE_DOWN"));
        reason = online::ONLINE_ERROR_SERVER_UNREACHABLE;
    } else {
        emit signal_onlineCreateLoginAccountResult(QStringLiteral("QT_BACKUP_BCKP_ONLINE_CREATION_FAILED"));
        reason = online::ONLINE_ERROR_CREATION_FAILED;
    }
    emit signal_switchOnlineState(false, reason);
}

// Tells the user about a failed status, by a message, a signal or both, and returns the reason for
// signal_switchOnlineState, which it leaves to the caller. It returns only after its dialog is
// closed, so callers must read shared state again afterwards.
onlineError_t OnlineBackupController::onlineErrorHandler(const QString& status)
{
    // True for a profile with provider "1". INVALID_PWD and NO_EXIST then lead to the migration
    // dialog and ONLINE_ERROR_NONE instead of an error about the account.
    const bool formerService = [this] {
        const QSharedPointer<model::BackupProfileModel> p = profile();
        return !p.isNull() && p->getProviderID() == QLatin1String("1");
    }();
    if (status == QLatin1String("ACCOUNT_EXPIRED")) {
        showMessage(QStringLiteral("QT_BACKUP_BCKP_ONLINE_POPUP_ACCOUNT_EXPIRED"));
        emit signal_onlineCreateLoginAccountResult(status);
        return online::ONLINE_ERROR_ACCOUNT_EXPIRED;
    }
    if (status == QLatin1String("ACCOUNT_FULL")) {
        showMessage(QStringLiteral("QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED"));
        emit signal_onlineCreateLoginAccountResult(status);
        return online::ONLINE_ERROR_ACCOUNT_FULL;
    }
    // Compared letter for letter, with this spelling: any other one would fall through to the
    // general authentication failure at the end.
    if (status == QLatin1String("SERVER_UNREACHEABLE")) {
        emit signal_onlineServerUnreachable();
        return online::ONLINE_ERROR_SERVER_UNREACHABLE;
    }
    if (status == QLatin1String("INVALID_PWD")) {
        if (formerService) {
            emit signal_displayMigrationDialog();
            return online::ONLINE_ERROR_NONE;
        }
        showMessage(QStringLiteral("QT_SYNC_MAIN_INVALID_PASSWORD"), true);
        emit signal_onlineCreateLoginAccountResult(status);
        return online::ONLINE_ERROR_INVALID_PASSWORD;
    }
    if (status == QLatin1String("NO_EXIST")) {
        if (formerService) {
            emit signal_displayMigrationDialog();
            return online::ONLINE_ERROR_NONE;
        }
        emit signal_onlineCreateLoginAccountResult(QStringLiteral("QT_BACKUP_BCKP_ONLINE_ACCOUNT_NOT_EXIST"));
        return online::ONLINE_ERROR_NO_ACCOUNT;
    }
    if (status == QLatin1String("WAITING_FOR_SLA")) {
        emit signal_slaDialogShown();
        // One terms dialog at a time: a repeated request while it is open is
        // answered by the open one.
        if (termsDialogOpen)
            return online::ONLINE_ERROR_WAITING_FOR_SLA;
        // The callback holds a guarded pointer, so a country chosen after the controller is gone
        // is dropped. While it lives, the choice lands in selectedCountry before exec returns,
        // ready for signal_slaAccepted.
        QPointer<OnlineBackupController> self(this);
        QScopedPointer<QDialog> dialog(FlowDialogs::makeTermsDialog(nullptr, [self](const QString& country) {
            if (!self.isNull())
                self->slot_countrySelected(country);
        }));
        if (!dialog.isNull()) {
            // Covers exactly the time of exec, whose own event loop can deliver another
            // WAITING_FOR_SLA.
            termsDialogOpen = true;
            const int accepted = dialog->exec();
            termsDialogOpen = false;
            if (accepted != 0)
                emit signal_slaAccepted(selectedCountry);
        }
        // The same reason whether the terms were accepted, refused or not shown: acceptance is
        // told by signal_slaAccepted alone, sent before the caller's state signal.
        return online::ONLINE_ERROR_WAITING_FOR_SLA;
    }
    // Reached by every status not matched above, an empty one included. The failure is carried by
    // this signal, since the returned reason is ONLINE_ERROR_NONE.
    emit signal_onlineCreateLoginAccountResult(QStringLiteral("QT_BACKUP_BCKP_ONLINE_POPUP_AUTH_FAILED"));
    return online::ONLINE_ERROR_NONE;
}

// Builds the message without running it; the caller owns it, as showMessage does through its
// scoped pointer.
view::MessageDialog* OnlineBackupController::makeErrorMessage(const QString& key)
{
    return FlowDialogs::makeMessage(view::QxWindow::Error, key, true);
}

void OnlineBackupController::showMessage(const QString& key, bool activate)
{
    // The same message is not stacked on itself while it is open (a repeated
    // event handled meanwhile).
    if (openMessages.contains(key))
        return;
    // Held from before exec until after it, as the repeat would arrive inside exec. A message with
    // another key can still open on top, and the same key can show again once closed.
    openMessages.insert(key);
    QScopedPointer<view::MessageDialog> dialog(makeErrorMessage(key));
    if (activate)
        dialog->activateWindow();
    dialog->exec();
    openMessages.remove(key);
}

void OnlineBackupController::slot_countrySelected(QString country)
{
    selectedCountry = country;
}

// --- Online backups.

void OnlineBackupController::slot_processOnlineBackup(const QDomElement& event, core::lastRequestType_t kind)
{
    if (event.isNull())
        return;
    switch (kind) {
    case core::REQ_ONLINE_PRE_SYNC_BEGIN:
        // Keeps slot_timeout from asking for a second backup until one of the two end events
        // lowers it.
        onlineBackupRunning = true;
        emit signal_onlineBackupStarted();
        break;
    case core::REQ_ONLINE_BACKUP_INFO: {
        const QSharedPointer<model::BackupProfileModel> p = profile();
        const QDomElement used = event.firstChildElement(QStringLiteral("usedOnlineSpace"));
        const QDomElement total = event.firstChildElement(QStringLiteral("totalOnlineSpace"));
        // A figure the event lacks keeps the one the profile has.
        if (!p.isNull() && !used.isNull())
            p->setUsedOnlineSpace(used.text());
        if (!p.isNull() && !total.isNull())
            p->setTotalOnlineSpace(total.text());
        break;
    }
    case core::REQ_ONLINE_BACKUP_END:
        onlineBackupRunning = false;
        saveProfile(profile());
        emit signal_onlineBackupEnded();
        break;
    // Ends the run like the case above, but without signal_onlineBackupEnded: listeners of that
    // signal do not hear of this end.
    case core::REQ_ONLINE_VAULT_END:
        onlineBackupRunning = false;
        saveProfile(profile());
        break;
    default:
        break;
    }
    // Every non-null event is counted, including kinds the switch ignores. This comes after the
    // signals, so a directly connected listener that reads the progress sees it as it was before
    // this event.
    backupProgress.processEvent(event, kind);
}

// A lost connection and a full account only inform the user; the password and the login state
// stay. Any other error drops the password and announces the logged-out state.
void OnlineBackupController::slot_processOnlineBackupError(QString pResult)
{
    if (pResult == QLatin1String("NO_CONNECTION")) {
        internetNotConnected();
        return;
    }
    if (pResult == QLatin1String("ACCOUNT_FULL")) {
        onlineErrorHandler(pResult);
        return;
    }
    const QSharedPointer<model::BackupProfileModel> p = profile();
    if (!p.isNull())
        p->setOnlinePwd(QString());
    // Comes after the password is cleared, so that the save includes it, and before the handler,
    // whose modal message would delay the signal. An INVALID_PWD thus sends BACKUP_FAILED first
    // and explains itself afterwards; the handler's own reason is not used.
    changeOnlineState(false, online::ONLINE_ERROR_BACKUP_FAILED);
    onlineErrorHandler(pResult);
}

void OnlineBackupController::internetNotConnected()
{
    if (isOnlineEdition())
        emit signal_noConnection();
    else
        showMessage(QStringLiteral("QT_BACKUP_BCKP_ONLINE_WARNING_NO_INTERNET_CONNECTION"));
}

// The pair is used space first, then total, in the same order as onlineGetAccountSpace; the
// profile keeps both as decimal text.
void OnlineBackupController::slot_processOnlineSpace(QPair<qint64, qint64> accountSize)
{
    const QSharedPointer<model::BackupProfileModel> p = profile();
    if (p.isNull())
        return;
    p->setUsedOnlineSpace(QString::number(accountSize.first));
    p->setTotalOnlineSpace(QString::number(accountSize.second));
    saveProfile(p);
}

// A latch: a later NO_CONNECTION error does not lower it again.
void OnlineBackupController::slot_internetConnected()
{
    internetConnected = true;
}

// Both roads need this computer to be the profile's host and the profile to be logged in. With
// force that is enough. Without it the connection must have been seen, and outside the vault
// edition the automatic option must be on too: with that option off and all else true, the vault
// edition answers true and the others false.
bool OnlineBackupController::readyForOnlineBackup(bool force)
{
    const QSharedPointer<model::BackupProfileModel> p = profile();
    if (p.isNull())
        return false;
    const bool sameComputer = !hostInfoModel.isNull() && p->getHostId() == hostInfoModel->getCurrentHostId();
    const bool ready = sameComputer && p->isOnlineLogged();
    if (force)
        return ready;
    if (isVaultEdition())
        return ready && internetConnected;
    return ready && internetConnected && p->isAutoOnlineBackup();
}

void OnlineBackupController::slot_processBackupOnlineCondition(bool force)
{
    // isLogged is required even when forced: a login kept in the profile does not suffice until a
    // login has succeeded in this session.
    if (readyForOnlineBackup(force) && isLogged && !actionController.isNull())
        actionController->startOnlineBackup();
}

void OnlineBackupController::slot_timeout()
{
    // The running flag is tested here because the slot called does not look at it. Being forced, a
    // timed backup needs neither the connection seen nor the automatic option.
    if (!onlineBackupRunning && isLogged)
        slot_processBackupOnlineCondition(true);
}

void OnlineBackupController::startOnlineTimer(int intervalMs)
{
    onlineTimer.stop();
    // Counting begins anew: a call with 60000 made 50 seconds into a minute waits another full
    // minute.
    onlineTimer.start(intervalMs);
}

void OnlineBackupController::stopTimer()
{
    onlineTimer.stop();
}

// Not the plain opposite of being ready: with no profile or no host model, both this and
// readyForOnlineBackup answer false.
bool OnlineBackupController::isVisitPc()
{
    const QSharedPointer<model::BackupProfileModel> p = profile();
    return !p.isNull() && !hostInfoModel.isNull() && p->getHostId() != hostInfoModel->getCurrentHostId();
}

// The login name stored in the profile, whatever isLogged says; it remains after logout, which
// clears the password only.
QString OnlineBackupController::getLoggedAccount()
{
    const QSharedPointer<model::BackupProfileModel> p = profile();
    return p.isNull() ? QString() : p->getOnlineLogin();
}

void OnlineBackupController::logout()
{
    // Lowered first, so that a backup condition handled during the rest of the logout starts
    // nothing.
    isLogged = false;
    const QSharedPointer<model::BackupProfileModel> p = profile();
    if (!p.isNull()) {
        p->setOnlinePwd(QString());
        p->setUsedOnlineSpace(QStringLiteral("0"));
        p->setTotalOnlineSpace(QStringLiteral("0"));
    }
    if (!actionController.isNull())
        actionController->stopOnlineBackup();
    // Comes after the profile changes because it saves them; signal_onlineLogout follows, when the
    // new state is already stored and announced.
    changeOnlineState(false, online::ONLINE_ERROR_NONE);
    emit signal_onlineLogout();
}

} // namespace controller
} // namespace qx
