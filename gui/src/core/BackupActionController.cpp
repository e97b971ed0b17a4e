#include "core/BackupActionController.h"

#include "branding/BrandingSingleton.h"
#include "controller/ControllerFactory.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "model/HostInfoModel.h"
#include "model/ModelLazyFactory.h"
#include "model/ProfileModel.h"
#include "model/SyncLogModel.h"

#include <QDir>
#include <QDomDocument>
#include <QMutexLocker>

#include <qxBackup.h>

namespace qx {
namespace core {

namespace {

const unsigned kEventsPerTick = 250;

// Once per process: the types of the controller's signals, for queued
// receivers and signal spies.
void registerSignalTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<lastRequestType_t>();
        qRegisterMetaType<RequestResult>();
        qRegisterMetaType<QDomElement>();
        qRegisterMetaType<QPair<qint64, qint64> >("QPair<qint64,qint64>");
        qRegisterMetaType<QSharedPointer<model::ProfileModel> >();
        qRegisterMetaType<QList<QSharedPointer<model::ProfileModel> > >();
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace

BackupActionController::BackupActionController()
    : syncInProgress(false), devicePlugged(true), passwordChangeInProgress(false), logOffInProgress(false)
{
    registerSignalTypes();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (!edition.isNull() && edition->isBackupMailerSupported()) {
        mailerController = controller::ControllerFactory::createMailerController();
        if (!mailerController.isNull())
            connectMailer();
    }
    // Queued: Qt never lets a timer fire again while its own timeout is being
    // delivered, so a tick run inside the delivery would stop the poller for
    // as long as a receiver keeps a modal dialog open. A firing still queued
    // when the poller stops fetches nothing.
    connect(
        &pollerTimer, &QTimer::timeout, this,
        [this] {
            if (pollerTimer.isActive())
                slot_pollerTimer();
        },
        Qt::QueuedConnection);
}

BackupActionController::~BackupActionController() = default;

QSharedPointer<BackupActionController> BackupActionController::getInstance()
{
    return ActionControllerLazyFactory::getActionController(branding::IBranding::PRODUCT_LINE_BACKUP)
        .objectCast<BackupActionController>();
}

void BackupActionController::setupEngine(const QString& provider)
{
    const std::wstring line = toEngine(provider.isEmpty() ? QStringLiteral("2") : provider);
    qxBackup_Setup(line.c_str());
    pollerTimer.start(kPollerIntervalMs);
}

void BackupActionController::startEngine()
{
    startEngine(InstallPathSingleton::getInstallPath());
}

void BackupActionController::startEngine(const QString& path)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QString branding = edition.isNull() ? QString() : edition->getBrandingName();
    const QString product = edition.isNull() ? QString() : QString::number(static_cast<uint>(edition->getProductID()));
    const QString* version = QxApplication::getVersionNumber();
    qxBackup_Start(toEngine(path).c_str(), toEngine(branding).c_str(), toEngine(product).c_str(),
                   toEngine(version ? *version : QString()).c_str());
    const QString error = fromEngine(qxBackup_GetLastError(nullptr));
    if (!error.isEmpty()) {
        qxBackup_ClearLastError();
        emit signal_requestProcessed(REQ_ENGINE_STARTED, RequestResult::fromXml(error));
    }
    emit signal_startMailerEngine(path, branding);
}

void BackupActionController::processStartEngineResult(const QDomElement& event, lastRequestType_t /*kind*/)
{
    model::ModelLazyFactory::getHostInfoModel()->loadInfo(event);
    removeRestoreFolder(false);
    removeRestoreFolder(true);
    emit signal_requestProcessed(REQ_ENGINE_STARTED, RequestResult());
    emit signal_engineStarted();
}

void BackupActionController::stopEngine()
{
    pollerTimer.stop();
    saveBeforeStop();
    removeRestoreFolder(false);
    removeRestoreFolder(true);
    qxBackup_Stop();
    emit signal_stopMailerEngine();
}

void BackupActionController::tearDownEngine()
{
    // Nothing may ask the engine for events once its application is gone.
    pollerTimer.stop();
    removeRestoreFolder(false);
    qxBackup_TearDown();
}

void BackupActionController::removeRestoreFolder(bool onDrive)
{
    // Without an install path (or a private temporary folder) there is no
    // such folder; the engine would refuse the empty path.
    const QString path = InstallPathSingleton::getTemporaryRestorePath(onDrive);
    if (!path.isEmpty())
        deleteFileOrFolder(path);
}

bool BackupActionController::isConfigFound(const QString& path)
{
    return fromEngine(qxBackup_IsConfigFound(toEngine(path).c_str())) == QLatin1String("true");
}

void BackupActionController::setBranding(QString name)
{
    brandingName = name;
}

void BackupActionController::setProductID(QString id)
{
    productId = id;
}

bool BackupActionController::setDataPath()
{
    const QString path = InstallPathSingleton::getInstallPath();
    const bool accepted = fromEngine(qxBackup_SetPath(toEngine(path).c_str())).isEmpty();
    if (!accepted)
        qxBackup_ClearLastError();
    emit signal_setPath(path);
    return accepted;
}

QString BackupActionController::getUserDataPath() const
{
    const QString path = fromEngine(qxBackup_GetUserAppDataPath());
    // A refusal answers the error document, which is no folder.
    if (!QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('<')))
        return QString();
    return path;
}

bool BackupActionController::isOnlineSupported()
{
    QDomDocument document;
    document.setContent(fromEngine(qxBackup_EngineCapabilities()));
    return document.firstChildElement(QStringLiteral("capabilities"))
               .firstChildElement(QStringLiteral("supportOnline"))
               .text() == QLatin1String("1");
}

void BackupActionController::checkForUpdate(QString, QString, QString, QString, QString, QString, unsigned long,
                                            unsigned long, QString, QString, bool)
{
}

void BackupActionController::startUpdateDownload(QString /*path*/) {}

void BackupActionController::stopDownload() {}

void BackupActionController::slot_pollerTimer()
{
    // The item lines of the tick reach the progress window's list in one
    // insertion, at its end: a view's work per insertion grows with its
    // rows, and one per item falls behind the engine on a long run.
    const model::SyncLogModel::Batch lines(model::ModelLazyFactory::existingSyncLogModel());
    // A receiver of the last batch runs a modal loop: its events come first.
    dispatchQueued();

    QString answer;
    {
        QMutexLocker lock(&engineMutex);
        answer = fromEngine(qxBackup_GetEvents(kEventsPerTick));
    }
    // Most answers of a backup hold item events only: read without a DOM.
    QVector<parser::ItemEvent> items;
    if (parser::readItemEvents(answer, items)) {
        for (parser::ItemEvent& item : items) {
            FetchedEvent fetched;
            fetched.item = std::move(item);
            fetched.quick = true;
            fetchedEvents.enqueue(std::move(fetched));
        }
        dispatchQueued();
        return;
    }
    // The events document holds "<status>" elements: the reader parses it
    // to decide, and the events are read from that parse.
    QDomDocument document;
    bool parsed = false;
    const RequestResult result = RequestResult::fromXml(answer, &document, &parsed);
    if (result.isError()) {
        // A fatal error stays pending: the engine answers every fetch with it
        // until something clears it.
        if (result.getCriticity() != QLatin1String("FATAL"))
            qxBackup_ClearLastError();
        emit signal_requestProcessed(REQ_ENGINE_ERROR, RequestResult::fromValue(QStringLiteral("0"),
                                                                                result.getCriticity(),
                                                                                result.getMessage(), true));
        return;
    }
    if (!parsed && !document.setContent(answer))
        return;
    const QDomElement events = document.firstChildElement(QStringLiteral("events"));
    bool fetched = false;
    for (QDomNode node = events.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // The engine indents its document.
        if (node.isText() && node.nodeValue().trimmed().isEmpty())
            continue;
        FetchedEvent event;
        event.element = node.toElement();
        fetchedEvents.enqueue(std::move(event));
        fetched = true;
    }
    dispatchQueued();
    if (!fetched)
        emit signal_nothingPolled();
}

void BackupActionController::dispatchQueued()
{
    // Taken off the queue before it is handled, so that a nested tick hands
    // out only what follows.
    while (!fetchedEvents.isEmpty()) {
        FetchedEvent event = fetchedEvents.dequeue();
        if (event.quick)
            itemCallback(event.item);
        else
            eventCallback(event.element);
    }
}

} // namespace core
} // namespace qx
