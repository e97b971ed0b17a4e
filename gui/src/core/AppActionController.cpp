/*
 * Connects the GUI with the engine library's application services. Requests go out as wide strings
 * under one engine lock, and their answers are copied before that lock is released. Events come
 * back through eventCallback on the engine's threads, which stores simple facts under fieldsMutex
 * or queues signals under postedMutex; a single queued call then emits those signals on the GUI
 * thread. Update events go on to the download model, whose signals are forwarded or remembered
 * here as the path that executeUpdate later installs from. The controller must exist before
 * attachToEngine registers the receiver, and the receiver is removed before the controller is
 * released.
 */
#include "core/AppActionController.h"

#include "branding/BrandingSingleton.h"
#include "core/InstallPathSingleton.h"
#include "core/LanguageUtils.h"
#include "core/QxApplication.h"
#include "model/DownloadUpdateModel.h"
#include "parser/AppEventsParser.h"
#include "parser/UpdateParser.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QXmlStreamReader>

#include <qxBackup.h>

#include <string>

namespace qx {
namespace core {

QSharedPointer<AppActionController> AppActionController::instance_;
// True from attachToEngine until detachFromEngine, so a second detach, or a release without an
// attach, makes no engine call.
bool AppActionController::attached_ = false;
// Serialises the engine calls made here. It is not recursive: code that holds it must not go
// through callEngine.
std::mutex AppActionController::s_mutex;

namespace {

// Always empties the error channel after the call, WhenAnswered only when the answer has text, and
// Never leaves a pending error for others to read.
enum class Clear { Always, WhenAnswered, Never };

// One export under the engine lock: its answer copied before the lock goes,
// then the application channel emptied as the request's rule says.
template <typename Export> QString callEngine(std::mutex& lock, Clear clear, Export&& call)
{
    std::lock_guard<std::mutex> guard(lock);
    const wchar_t* answer = call();
    const QString copy = answer ? QString::fromWCharArray(answer) : QString();
    if (clear == Clear::Always || (clear == Clear::WhenAnswered && !copy.isEmpty()))
        qxAPP_ClearLastError();
    return copy;
}

// What an application event says of itself: its root element "event"
// (found by token type, whatever comes before it) and that element's
// attributes. A text whose root is not "event" names no event.
struct RootEvent {
    bool found = false;
    QXmlStreamAttributes attributes;

    QString attribute(const char* name) const { return attributes.value(QLatin1String(name)).toString(); }
};

// Reads no further than the first start element, so faults later in the text go unnoticed. Empty
// text or text broken before the root ends the loop with `found` still false.
RootEvent rootEvent(const QString& text)
{
    RootEvent root;
    QXmlStreamReader reader(text);
    while (!reader.atEnd() && !reader.isStartElement())
        reader.readNext();
    if (reader.isStartElement() && reader.name() == QLatin1String("event")) {
        root.found = true;
        root.attributes = reader.attributes();
    }
    return root;
}

} // namespace

// May be called from any thread. The signal waits in `posted` until the GUI thread's event loop
// runs slot_emitPosted, and order of posting is order of emission.
void AppActionController::post(Posted signal, const QString& text, bool flag)
{
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(postedMutex);
        // An empty queue means that no call is on its way. The test and the append share one lock,
        // so of three posts made before the GUI thread wakes, only the first schedules a call.
        first = posted.isEmpty();
        posted.append(PostedSignal{signal, text, flag});
    }
    // One call to the GUI thread empties the queue, whatever it holds by
    // then; receivers of any connection kind get the signals there, and
    // never while the engine's lock is held.
    if (first)
        QMetaObject::invokeMethod(this, "slot_emitPosted", Qt::QueuedConnection);
}

void AppActionController::slot_emitPosted()
{
    QList<PostedSignal> due;
    {
        std::lock_guard<std::mutex> guard(postedMutex);
        // Taking the whole list under the lock and emitting without it lets a receiver post again:
        // that post finds an empty queue and schedules a new call.
        due.swap(posted);
    }
    for (const PostedSignal& p : due) {
        // What text and flag mean depends on the signal: for the installer's end they are path and
        // success, for a volume event the parsed volume and whether it was removed.
        switch (p.signal) {
        case Posted::QuitNeeded:
            emit signal_quitNeeded();
            break;
        case Posted::EngineAppStarted:
            emit signal_engineAppStarted();
            break;
        case Posted::StartEngineBackup:
            emit signal_startEngineBackup();
            break;
        case Posted::ApplicationInstallerEnd:
            emit signal_applicationInstallerEnd(p.flag, p.text);
            break;
        case Posted::ProcessInstallFoundResult:
            emit signal_processInstallFoundResult(p.text);
            break;
        case Posted::InstallDeviceUnplugged:
            emit signal_installDeviceUnplugged(p.text);
            break;
        case Posted::DriveBackupButtonPushed:
            emit signal_driveBackupButtonPushed();
            break;
        case Posted::LogicalVolumeEvent:
            emit signal_logicalVolumeEvent(p.text, p.flag);
            break;
        case Posted::ProcessUpdateEvent:
            emit signal_processUpdateEvent(p.text);
            break;
        }
    }
}

AppActionController::AppActionController()
    : updateModel(new model::DownloadUpdateModel), engineAppStarted(false), onlineProviderReceived(false)
{
    // Signals of the model that need no work here are passed straight on; those that carry a
    // download path go through a slot that stores it first, except this proposal, which is
    // forwarded as it is.
    connect(updateModel.data(), &model::DownloadUpdateModel::signal_updateAvailableToDownload, this,
            &AppActionController::signal_proposeUpdateDownload);
    connect(updateModel.data(), &model::DownloadUpdateModel::signal_proposeInstall, this,
            &AppActionController::slot_ProposeDirectInstall);
    connect(updateModel.data(), &model::DownloadUpdateModel::signal_downloadDone, this,
            &AppActionController::slot_downloadDone);
    connect(updateModel.data(), &model::DownloadUpdateModel::signal_noUpdateAvailable, this,
            &AppActionController::signal_noUpdateAvailable);
    connect(updateModel.data(), &model::DownloadUpdateModel::signal_updateConnectionFailed, this,
            &AppActionController::signal_updateConnectionFailed);
    // The work the engine's threads hand over runs on the GUI thread.
    connect(this, &AppActionController::signal_processUpdateEvent, this,
            &AppActionController::slot_processUpdateEvent, Qt::QueuedConnection);
    // Queued although slot_emitPosted already runs on the GUI thread: the slot then runs from the
    // event loop and not inside the emission of the remaining signals.
    connect(this, &AppActionController::signal_processInstallFoundResult, this,
            &AppActionController::slot_processInstallFoundResult, Qt::QueuedConnection);
    connect(this, &AppActionController::signal_quitNeeded, this, &AppActionController::slot_quit,
            Qt::QueuedConnection);
}

AppActionController::~AppActionController() = default;

QSharedPointer<AppActionController> AppActionController::getInstance()
{
    // No lock: start-up makes the controller on the GUI thread before the
    // receiver of the engine's events is registered.
    if (instance_.isNull())
        instance_ = QSharedPointer<AppActionController>(new AppActionController);
    return instance_;
}

void AppActionController::attachToEngine()
{
    // The receiver drops events while there is no controller, so one is made before the engine can
    // call.
    getInstance();
    std::lock_guard<std::mutex> guard(s_mutex);
    qxAPP_SetEventCallBack(&AppActionController::eventCallback, nullptr);
    attached_ = true;
}

void AppActionController::detachFromEngine()
{
    if (!attached_)
        return;
    // One lock spans the clearing and the removal, so no other request made through this class can
    // leave a new error between them.
    std::lock_guard<std::mutex> guard(s_mutex);
    // A pending error would make the engine refuse the removal.
    qxAPP_ClearLastError();
    qxAPP_SetEventCallBack(nullptr, nullptr);
    attached_ = false;
}

void AppActionController::release()
{
    // Detaching comes first so that the engine has no receiver registered when the shared instance
    // is dropped. Others who hold the pointer keep the object alive.
    detachFromEngine();
    instance_.clear();
}

QString AppActionController::translate(const QString& key)
{
    // An empty key is answered here without asking the engine.
    if (key.isEmpty())
        return QString();
    // The wide copy is a named variable because the engine gets a bare pointer into it, which must
    // stay valid for the whole call. The other requests do the same.
    const std::wstring wideKey = key.toStdWString();
    return callEngine(s_mutex, Clear::Never, [&] { return qxAPP_Translate(wideKey.c_str()); }).trimmed();
}

void AppActionController::getApplicationInfo(const QString& applicationName, QString& alias,
                                             QString& branding)
{
    // Cleared first, so a refusal leaves both outputs empty and not with the caller's earlier
    // values.
    alias.clear();
    branding.clear();
    const std::wstring wideName = applicationName.toStdWString();
    const QString answer =
        callEngine(s_mutex, Clear::Always, [&] { return qxAPP_GetAppInfo(wideName.c_str()); });
    // The answer is the element alone; a refusal answers the error document,
    // which holds no such element.
    QXmlStreamReader reader(answer);
    // Each round steps into the element just found, so the search descends from the root through
    // first children and stops at the first closing tag or error.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("appInfo")) {
            const QXmlStreamAttributes attributes = reader.attributes();
            alias = attributes.value(QLatin1String("alias")).toString();
            branding = attributes.value(QLatin1String("branding")).toString();
            return;
        }
    }
}

void AppActionController::setMetaTag(const QString& tag, const QString& value)
{
    const std::wstring wideTag = tag.toStdWString();
    const std::wstring wideValue = value.toStdWString();
    // The answer is dropped and an error stays pending in the engine's channel.
    callEngine(s_mutex, Clear::Never, [&] { return qxAPP_SetMetaTag(wideTag.c_str(), wideValue.c_str()); });
}

const QString& AppActionController::getLanguage() const
{
    // The reference follows later setLanguage calls; copy it to keep the present value.
    return language;
}

QList<QString> AppActionController::getMarketingCampainResponse() const
{
    std::lock_guard<std::mutex> guard(fieldsMutex);
    // A list of its own: a shared Qt list tests whether it is shared with a
    // relaxed load when the receiver appends, which orders nothing against
    // the GUI thread's reads of the copy it was given.
    QList<QString> copy;
    copy.reserve(marketingCampaignResponses.size());
    for (const QString& response : marketingCampaignResponses)
        copy.append(response);
    return copy;
}

QSharedPointer<model::DownloadUpdateModel> AppActionController::getDownloadUpdateModel() const
{
    return updateModel;
}

QString AppActionController::getOnlineProvider()
{
    // The engine's receiver writes this field from its own thread, hence fieldsMutex and not the
    // engine lock.
    std::lock_guard<std::mutex> guard(fieldsMutex);
    // A text of its own: the receiver's next provider frees the stored one
    // inside Qt's library, whose reference count the thread sanitizer does
    // not see, so a shared copy released here later would look unordered
    // against that free.
    return onlineProvider.isNull() ? QString() : QString(onlineProvider.constData(), onlineProvider.size());
}

void AppActionController::setLanguage(const QString& code)
{
    // English is the fallback. If an edition supports only English and German, a request for
    // French ends up as English in the field, the engine and the layout.
    QString chosen = LanguageUtils::langueToString(LANG_EN);
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QMap<int, QString> supported =
        edition.isNull() ? QMap<int, QString>() : edition->supportedLanguage();
    // Without an edition, or with an empty list, there is nothing to check against and the code is
    // taken as given.
    if (supported.isEmpty() || supported.contains(LanguageUtils::stringToLangue(code)))
        chosen = code;
    language = chosen;
    const std::wstring wideCode = chosen.toStdWString();
    callEngine(s_mutex, Clear::Always, [&] { return qxAPP_SetLanguage(wideCode.c_str()); });
    QGuiApplication::setLayoutDirection(language == QLatin1String("AR") ? Qt::RightToLeft : Qt::LeftToRight);
}

// Automatic wins over a manual host: the engine then gets true and no host. A manual proxy passes
// false with host, port, user and password, and a disabled one passes false with an empty host.
// The change signal follows in each case, even when the engine was not called.
void AppActionController::setProxy(const Proxy& proxy)
{
    // The password goes to the engine only; nothing here writes it anywhere.
    if (proxy.useProxy && proxy.automatic) {
        callEngine(s_mutex, Clear::Always,
                   [&] { return qxAPP_SetProxySetting(true, nullptr, 0, nullptr, nullptr); });
    } else if (proxy.useProxy && !proxy.host.isEmpty()) {
        const std::wstring host = proxy.host.toStdWString();
        const std::wstring user = proxy.user.toStdWString();
        const std::wstring password = proxy.password.toStdWString();
        callEngine(s_mutex, Clear::Always, [&] {
            return qxAPP_SetProxySetting(false, host.c_str(), proxy.port, user.c_str(), password.c_str());
        });
    } else if (!proxy.useProxy) {
        callEngine(s_mutex, Clear::Always,
                   [&] { return qxAPP_SetProxySetting(false, L"", 0, nullptr, nullptr); });
    }
    // An enabled manual proxy without a host changes nothing in the engine.
    emit signal_proxyChanged();
}

bool AppActionController::isProcessRunning(const QString& name)
{
    // The answer is searched as plain text, so only the exact spelling running="true" counts, and
    // an empty answer or an error document means not running.
    const std::wstring wideName = name.toStdWString();
    return callEngine(s_mutex, Clear::Always, [&] { return qxAPP_IsProcessRunning(wideName.c_str()); })
        .contains(QLatin1String("running=\"true\""));
}

int AppActionController::getNumberOfProcessRunning(const QString& name)
{
    const std::wstring wideName = name.toStdWString();
    const QString answer =
        callEngine(s_mutex, Clear::Always, [&] { return qxAPP_IsProcessRunning(wideName.c_str()); });
    QDomDocument document;
    // The result of parsing is not needed: a text that fails leaves no "process" element, and the
    // default "-1" applies. A root of process with count="3" gives 3, while a count that is not a
    // number gives 0.
    document.setContent(answer);
    return document.firstChildElement(QStringLiteral("process"))
        .attribute(QStringLiteral("count"), QStringLiteral("-1"))
        .toInt();
}

bool AppActionController::isManagerInstalled()
{
    return callEngine(s_mutex, Clear::Always, [] { return qxAPP_IsManagerInstalled(); })
        .contains(QLatin1String("installed=\"true\""));
}

void AppActionController::installManagerSoftware()
{
    // Installing and uninstalling share one export; the second argument is true to install and
    // false to remove.
    callEngine(s_mutex, Clear::Always, [] { return qxAPP_XstallSoftware(L"MANAGER", true); });
}

void AppActionController::uninstallManagerSoftware()
{
    callEngine(s_mutex, Clear::Always, [] { return qxAPP_XstallSoftware(L"MANAGER", false); });
}

bool AppActionController::createDesktopLoginItem(QString path)
{
    const std::wstring widePath = path.toStdWString();
    // Takes the lock by itself because callEngine handles text answers and this export returns a
    // bool. The error channel is left alone.
    std::lock_guard<std::mutex> guard(s_mutex);
    return qxAPP_CreateDesktopLoginItem(widePath.c_str());
}

void AppActionController::startButtonListener(QString text)
{
    const std::wstring wideText = text.toStdWString();
    callEngine(s_mutex, Clear::Always, [&] { return qxAPP_StartButtonListener(wideText.c_str()); });
}

void AppActionController::scanDevices()
{
    callEngine(s_mutex, Clear::Always, [] { return qxAPP_ScanDevices(); });
    // Sent once the scan call has returned, whatever it answered.
    emit signal_startBackupIfFound();
}

void AppActionController::checkForUpdate(QString productId, QString version, QString vid, QString pid,
                                         unsigned long first, unsigned long second, QString language,
                                         QString updatePath, QString mode, bool launchedByManager)
{
    // Seven texts in the order the export expects them, with the two numbers going between the
    // fourth and the fifth. The array keeps them all alive during the call.
    const std::wstring texts[] = {
        productId.toStdWString(), version.toStdWString(),    vid.toStdWString(), pid.toStdWString(),
        language.toStdWString(),  updatePath.toStdWString(), mode.toStdWString()};
    callEngine(s_mutex, Clear::WhenAnswered, [&] {
        return qxAPP_CheckForUpdate(texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), texts[3].c_str(),
                                    first, second, texts[4].c_str(), texts[5].c_str(), texts[6].c_str(),
                                    launchedByManager);
    });
}

void AppActionController::startUpdateDownload(QString path)
{
    const std::wstring widePath = path.toStdWString();
    callEngine(s_mutex, Clear::WhenAnswered, [&] { return qxAPP_StartUpdateDownload(widePath.c_str()); });
}

void AppActionController::stopDownload()
{
    callEngine(s_mutex, Clear::WhenAnswered, [] { return qxAPP_StopDownload(); });
}

// Installs what downloadPath points to, so slot_downloadDone or slot_ProposeDirectInstall must
// have run before. One kind of edition hands over to a separate launcher and quits; the others ask
// the engine to launch the update. The flag matters only to the engine's way.
void AppActionController::executeUpdate(bool flag)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QFileInfo executable(InstallPathSingleton::getExecutableFile());
    if (!edition.isNull() && edition->isQ9()) {
        QProcess launcher;
        launcher.setProgram(executable.absolutePath() + QStringLiteral("/qxLauncher.exe"));
        launcher.setArguments(
            {QStringLiteral("--delay"), QStringLiteral("30000"), QStringLiteral("--wait-process"),
             InstallPathSingleton::getCurrentExecutablePath(), QStringLiteral("--app-path"), downloadPath});
        launcher.setWorkingDirectory(executable.absolutePath());
        // The program quits only when the launcher is running; otherwise it stays open and the
        // failure is logged.
        if (launcher.startDetached()) {
            QxApplication::quit(false);
        } else {
            qWarning("The update was not installed: the launcher %s did not start (%s).",
                     qPrintable(launcher.program()), qPrintable(launcher.errorString()));
        }
        return;
    }

    QString installed;
    // Desktop editions are replaced at the path of the running executable, the others at the
    // install folder plus the application's name.
    if (!edition.isNull() && (edition->isBackupDesktop() || edition->isOnlineBackupDesktop())) {
        installed = InstallPathSingleton::getCurrentExecutablePath();
    } else {
        installed = InstallPathSingleton::getInstallPath();
        // Adds the separator only when missing, so "/Applications" and "/Applications/" lead to
        // the same path.
        if (!installed.endsWith(QDir::separator()))
            installed += QDir::separator();
        installed += edition.isNull() ? QString() : edition->getApplicationName();
    }
    // Turns the downloaded bundle's path into that of the executable inside it. "/tmp/New.app/",
    // "/tmp/New.app" and "/tmp/New" all become "/tmp/New.app/Contents/MacOS/" before the file name
    // is added.
    QString newExecutable = downloadPath;
    if (newExecutable.endsWith(QLatin1String(".app/")))
        newExecutable += QLatin1String("Contents/MacOS/");
    else if (newExecutable.endsWith(QLatin1String(".app")))
        newExecutable += QLatin1String("/Contents/MacOS/");
    else
        newExecutable += QLatin1String(".app/Contents/MacOS/");
    // The new bundle's executable is looked for under the same file name as the present one.
    newExecutable += executable.filePath().split(QLatin1Char('/')).last();

    const std::wstring wideInstalled = installed.toStdWString();
    const std::wstring wideNew = newExecutable.toStdWString();
    // Nothing quits here: the program ends when the engine reports "update_launched", which
    // eventCallback turns into a quit signal.
    callEngine(s_mutex, Clear::Never,
               [&] { return qxAPP_LaunchUpdate(wideInstalled.c_str(), wideNew.c_str(), flag ? 1 : 0); });
}

// The same export that ends executeUpdate, with paths chosen by the caller and the engine's answer
// handed back. An error stays pending so that the caller can still fetch it.
QString AppActionController::launchUpdate(const QString& target, const QString& source, bool flag)
{
    const std::wstring wideTarget = target.toStdWString();
    const std::wstring wideSource = source.toStdWString();
    return callEngine(s_mutex, Clear::Never,
                      [&] { return qxAPP_LaunchUpdate(wideTarget.c_str(), wideSource.c_str(), flag ? 1 : 0); });
}

// Runs on the thread the engine calls from and sorts events by the root's type. The order of the
// tests matters: the last branch takes any type containing "update", so the launch, parse error
// and copy error types must be caught before it. Types that match no branch are ignored.
void AppActionController::eventCallback(const wchar_t* eventXml, void* /*userData*/)
{
    if (eventXml == nullptr)
        return;
    // The engine's text lives only during this call.
    const QString text = QString::fromWCharArray(eventXml);
    // Made on the GUI thread before the receiver was registered; an event
    // that comes without one is dropped rather than making a controller on
    // the engine's thread.
    const QSharedPointer<AppActionController> controller = instance_;
    // The local pointer shares ownership, so once it is copied the controller lives until this
    // call ends, even if the static one is cleared meanwhile.
    if (controller.isNull())
        return;
    const RootEvent event = rootEvent(text);
    if (!event.found)
        return;
    const QString type = event.attribute("type");
    AppActionController& c = *controller;

    if (type == QLatin1String("update_launched") ||
        type == QLatin1String("update_launchfailed_accessdenied")) {
        c.post(Posted::QuitNeeded);
    } else if (type == QLatin1String("engine_started")) {
        c.processEngineStarted();
    } else if (type == QLatin1String("online_provider")) {
        // Gets the whole text because the provider stands in a child element, which RootEvent does
        // not hold.
        c.processOnlineProvider(text);
    } else if (type.startsWith(QLatin1String("update_parseerror"))) {
        // The engine appends the updater's complaint to the type; an option
        // it does not know is no reason to quit.
        if (!type.contains(QLatin1String("unknown option")))
            c.post(Posted::QuitNeeded);
    } else if (type.startsWith(QLatin1String("update_copyerror"))) {
        c.post(Posted::QuitNeeded);
    } else if (type == QLatin1String("marketing_campaign_check")) {
        c.processMarketingResult(text);
    } else if (type == QLatin1String("application_installer_begin") ||
               type == QLatin1String("application_installer_end")) {
        // Both installer events are passed on, but the begin event is dropped by the callee.
        c.processInstallEventResult(type, event.attribute("status"), event.attribute("path"));
    } else if (type == QLatin1String("backup_installation_found")) {
        c.processInstallationFound(text);
    } else if (type == QLatin1String("backup_installation_device_unplugged")) {
        c.post(Posted::InstallDeviceUnplugged, text);
    } else if (type == QLatin1String("button_pushed")) {
        c.post(Posted::DriveBackupButtonPushed);
    } else if (type == QLatin1String("logical_volume_added")) {
        c.processLogicalVolumeEvent(text, false);
    } else if (type == QLatin1String("logical_volume_removed")) {
        c.processLogicalVolumeEvent(text, true);
    } else if (type.contains(QLatin1String("update"))) {
        // Every remaining update event goes to the download model through the GUI thread.
        c.processUpdateResult(text);
    }
}

void AppActionController::processEngineStarted()
{
    {
        std::lock_guard<std::mutex> guard(fieldsMutex);
        // Set before the signal is posted, so an installation found from now on is no longer
        // dropped by processInstallationFound.
        engineAppStarted = true;
    }
    post(Posted::EngineAppStarted);
}

void AppActionController::processOnlineProvider(const QString& text)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool onlineEdition = !edition.isNull() && edition->isOnlineBackup();
    QDomDocument document;
    // Parsed before the lock is taken, to hold it briefly. A missing element gives an empty
    // provider, which is still stored and counts as received.
    document.setContent(text);
    const QString provider = document.firstChildElement(QStringLiteral("event"))
                                 .firstChildElement(QStringLiteral("onlineProvider"))
                                 .text();
    {
        // Told "A" and then "B", an online-backup edition keeps "A" and posts one start signal;
        // another edition ends with "B" and posts two.
        std::lock_guard<std::mutex> guard(fieldsMutex);
        // An online-backup edition keeps the provider it was first told.
        if (onlineProviderReceived && onlineEdition)
            return;
        onlineProvider = provider;
        onlineProviderReceived = true;
    }
    post(Posted::StartEngineBackup);
}

void AppActionController::processMarketingResult(const QString& text)
{
    std::lock_guard<std::mutex> guard(fieldsMutex);
    // Kept as raw XML and announced by no signal; readers ask through getMarketingCampainResponse.
    // The list grows with each answer.
    marketingCampaignResponses.append(text);
}

void AppActionController::processInstallEventResult(const QString& type, const QString& status,
                                                    const QString& path)
{
    if (type != QLatin1String("application_installer_end"))
        return;
    const bool success = status == QLatin1String("SUCCESS");
    // The path is sent only on success; a failure carries an empty text and false.
    post(Posted::ApplicationInstallerEnd, success ? path : QString(), success);
}

void AppActionController::processInstallationFound(const QString& text)
{
    // The flag is copied out so that post(), which locks postedMutex, runs after fieldsMutex has
    // been released; the two locks are never nested here.
    bool started = false;
    {
        std::lock_guard<std::mutex> guard(fieldsMutex);
        started = engineAppStarted;
    }
    // Before the application services have started the finding is lost.
    if (started)
        post(Posted::ProcessInstallFoundResult, text);
}

void AppActionController::processLogicalVolumeEvent(const QString& text, bool removed)
{
    // Parsed on the engine's thread, so receivers get the parser's result and not the event's XML.
    post(Posted::LogicalVolumeEvent, parser::AppEventsParser::parseLogicalVolumeEvent(text), removed);
}

void AppActionController::processUpdateResult(const QString& text)
{
    // Sent unparsed, since parsing changes the download model, which belongs to the GUI thread.
    post(Posted::ProcessUpdateEvent, text);
}

void AppActionController::slot_processUpdateEvent(QString text)
{
    // The model is brought up to date before signal_reactiveUpdate, so its receivers can read the
    // new state.
    parser::UpdateParser::parse(updateModel, text);
    emit signal_reactiveUpdate();
}

void AppActionController::slot_processInstallFoundResult(QString text)
{
    // The signal carries the whole event, so the root is read again here to get the installation
    // path from its attribute.
    const RootEvent event = rootEvent(text);
    if (event.found && event.attribute("type") == QLatin1String("backup_installation_found"))
        emit signal_installationFound(event.attribute("installationPath"));
}

void AppActionController::slot_ProposeDirectInstall(QString pDownloadPath)
{
    // Stored before the proposal goes out, because a receiver that accepts may call executeUpdate
    // at once.
    downloadPath = pDownloadPath;
    emit signal_proposeInstall();
}

void AppActionController::slot_downloadDone(QString pDownloadPath)
{
    // Only remembers the path; nothing is installed until executeUpdate is called.
    downloadPath = pDownloadPath;
}

void AppActionController::slot_quit()
{
    // Reached through a queued connection, so quitting starts from the event loop and not inside
    // slot_emitPosted.
    QxApplication::quit(false);
}

} // namespace core
} // namespace qx
