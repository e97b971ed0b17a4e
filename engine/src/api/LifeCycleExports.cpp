// The backup engine's life cycle, status and events: set-up, start, stop,
// tear-down, data path, status and capabilities, and the delivery of events
// by polling or callback.

#include "api/Documents.h"
#include "api/EngineCommom.h"
#include "api/Export.h"
#include "api/ThreadCopyFile.h"
#include "app/Application.h"
#include "live/LiveSupport.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <qxBackup.h>

#include <boost/filesystem/operations.hpp>
#include <tinyxml.h>

using qx::app::Application;
using qx::tools::TiXmlTools;
namespace api = qx::api;

namespace {

// <?xml ... standalone="yes" ?> and an empty root of that name.
struct Answer {
    // Builds the document around its root, ready for add(). An Answer shouldn't be copied: the
    // copied root would still point into the first document.
    explicit Answer(const char* rootName)
    {
        api::declare(document);
        // InsertEndChild returns the element that the document holds, not the temporary, so root
        // lives exactly as long as document does.
        root = document.InsertEndChild(TiXmlElement(rootName))->ToElement();
    }
    TiXmlElement* add(const char* name) { return TiXmlTools::AddChildElement(root, name); }
    TiXmlDocument document;
    TiXmlElement* root;
};

} // namespace

QX_EXPORT const wchar_t* qxBackup_Setup(const wchar_t* onlineProvider)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.traceName = "qxBackup_Setup";
    shape.pending = api::Pending::Ignore;
    // The first of two provisional errors. It covers the reading and checking of the argument;
    // once the provider is accepted, the work replaces it.
    shape.message = L"Invalid parameter: bad 'onlineProvider'";
    // A failure answers the empty text and leaves its error pending.
    const wchar_t* result = api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring provider = api::text(onlineProvider);
        // Just the texts "1" and "2" pass. " 1", "01" and the empty text are refused, and a null
        // has already thrown in text().
        if (provider != L"1" && provider != L"2")
            throw api::BadArgument("bad provider");
        // From here on a failure is no longer about the parameter, so the pending error is changed
        // before the application is touched.
        api::setLastError(L"1", L"FATAL", L"Cant start qxBackup_Setup");
        Application::getInstance().setOnlineProvider(provider == L"1" ? qx::app::ONLINE_PROVIDER_1
                                                                      : qx::app::ONLINE_PROVIDER_2);
        Answer engine("engine");
        // The value is a constant: this line is reached only when the steps before it succeeded.
        // Whether the engine is usable is answered by qxBackup_GetEngineStatus.
        TiXmlTools::SetElementAttribute(engine.add("status"), "started", true);
        return api::keep(answer, api::print(engine.document));
    });
    // runExport empties the channel on success, so an error that is set now means failure, and
    // result would be its text. The pending error then refuses later calls whose shape has
    // Pending::Refuse.
    return api::isErrorSet() ? L"" : result;
}

QX_EXPORT const wchar_t* qxBackup_Start(const wchar_t* dataPath, const wchar_t* branding, const wchar_t* productId,
                                        const wchar_t* productVersion)
{
    api::ExportShape shape;
    // Clearing first lets a start be tried again after one that failed, since that one left its
    // error pending.
    shape.pending = api::Pending::ClearFirst;
    shape.message = L"[qxBackup_Start] Can't start application:";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The section opens here so that the work can write into it.
        qx::dbg::Log log("qxBackup_Start");
        // Null is taken as the empty text for all four arguments, while an invalid character still
        // throws. The trace lines come after the last conversion, so one bad argument leaves all
        // four untraced.
        const std::wstring path = api::optionalText(dataPath);
        const std::wstring line = api::optionalText(branding);
        const std::wstring id = api::optionalText(productId);
        const std::wstring version = api::optionalText(productVersion);
        log << "wdataPath = " << path;
        log << "wbranding = " << line;
        log << "wproductID = " << id;
        log << "wproductVersion = " << version;
        try {
            qx::engineCommom::qxStart(path, line, id, version);
        } catch (const std::exception& e) {
            // The cause is kept in the trace only. The program sees the fixed "Can't start
            // application" message.
            log << "e.what() = " << e.what();
            throw;
        }
        // A text that isn't empty means success here, so a caller can't take it for an error. The
        // engine needn't be usable yet: until it is, checkEngineReady fails with "Wait
        // engine_started event".
        return L"Please wait 'engine_started' event";
    });
}

QX_EXPORT const wchar_t* qxBackup_Stop(void)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_Stop";
    // A pending error must not keep the program from stopping the engine. The same holds for
    // qxBackup_TearDown.
    shape.pending = api::Pending::Ignore;
    shape.message = L"Can't launch qxBackup_Stop";
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application::getInstance().stop();
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_TearDown(void)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_TearDown";
    shape.pending = api::Pending::Ignore;
    shape.message = L"Can't launch qxBackup_TearDown";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Copies not yet begun are dropped; a copy under way ends first.
        api::CopyThreads::joinAll();
        // Has to come after joinAll: the copies report their failures on the application's event
        // queue, so none may still be running when the engine is torn down.
        qx::engineCommom::qxTearDown();
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_SetPath(const wchar_t* dataPath)
{
    api::ExportShape shape =
        api::refusingShape("qxBackup_SetPath", L" from SetPath", L"Can't set new datapath");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Null is refused here, while qxBackup_Start accepts it as an empty path.
        Application::getInstance().setDataPath(api::text(dataPath));
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_GetEngineStatus(void)
{
    static std::wstring answer;
    api::ExportShape shape;
    // The default Pending::Refuse applies, so while an error is pending the program gets that
    // error and not the status.
    shape.context = L" from GetEngineStatus";
    shape.message = L"[qxBackup_GetEngineStatus] Internal Engine Logic Error";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Tells whether an application object exists. The && below stops when there is none, so
        // getInstance isn't called. The possible answers are false/false, true/false and
        // true/true: "started" can't be true while "setup" is false.
        const bool setup = Application::asInstance();
        const bool started = setup && Application::getInstance().isUsable();
        Answer engine("engine");
        TiXmlElement* status = engine.add("status");
        TiXmlTools::SetElementAttribute(status, "setup", setup);
        TiXmlTools::SetElementAttribute(status, "started", started);
        return api::keep(answer, api::print(engine.document));
    });
}

QX_EXPORT const wchar_t* qxBackup_IsBackupRunning(void)
{
    static std::wstring answer;
    api::ExportShape shape;
    shape.traceName = "qxBackup_IsBackupRunning";
    shape.context = L" from IsBackupRunning";
    // An engine that isn't started answers with the check's own text, such as "Call qxSetup",
    // without a suffix. An error that was pending before the call still gets " from
    // IsBackupRunning" appended.
    shape.ready = api::Ready::CheckWithoutContext;
    shape.message = L"Cant start qxBackup_IsBackupRunning";
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application& application = Application::getInstance();
        bool backup = false;
        bool live = false;
        // Both states are read before the document is begun, so a failure in either gives an error
        // and no partial answer.
        try {
            backup = application.isBackupRunning();
            live = application.isLiveSyncRunning();
        } catch (const std::exception&) {
            // Standard exceptions keep the provisional message. This handler has to come first, or
            // the next one would take them too and mark them with "(...)".
            throw;
        } catch (...) {
            api::setLastError(L"1", L"FATAL", L"Cant start qxBackup_IsBackupRunning (...)");
            throw;
        }
        // The application object does not run online backups yet.
        const bool online = false;
        Answer engine("engine");
        TiXmlTools::SetElementAttribute(engine.add("backup"), "isRunning", backup);
        TiXmlTools::SetElementAttribute(engine.add("liveSync"), "isRunning", live);
        TiXmlTools::SetElementAttribute(engine.add("onlineSync"), "isRunning", online);
        return api::keep(answer, api::print(engine.document));
    });
}

QX_EXPORT const wchar_t* qxBackup_IsLiveBackupSupported(void)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_IsLiveBackupSupported";
    shape.pending = api::Pending::Ignore;
    shape.code = L"0";
    shape.criticity = L"ERROR";
    shape.message = L"[qxBackup_IsLiveBackupSupported] Can't launch qxBackup_IsLiveBackupSupported";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Literals live as long as the program, so no static buffer is needed. A failure answers
        // with the error's text, which is neither "true" nor "false".
        return qx::live::isLiveSupported() ? L"true" : L"false";
    });
}

QX_EXPORT const wchar_t* qxBackup_EngineCapabilities(void)
{
    static std::wstring answer;
    api::ExportShape shape = api::refusingShape("qxBackup_EngineCapabilities", L" from EngineCapabilities",
                                                L"[qxBackup_EngineCapabilities] Error");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The capabilities are read once, so the three elements below describe the same state.
        const qx::app::ApplicationCapabilities capabilities = Application::getInstance().getCapabilities();
        Answer engine("capabilities");
        // A mode other than these two is answered as "unknown" and doesn't fail the call.
        const char* mode = capabilities.mode == qx::app::ENGINE_MODE_BACKUP ? "backup"
                           : capabilities.mode == qx::app::ENGINE_MODE_SYNC ? "sync"
                                                                             : "unknown";
        TiXmlTools::AddElementSimpleElementValue(engine.root, "engineMode", std::string(mode));
        TiXmlTools::AddElementSimpleElementValue(engine.root, "supportLive",
                                                 std::string(capabilities.supportLive ? "1" : "0"));
        TiXmlTools::AddElementSimpleElementValue(engine.root, "supportOnline",
                                                 std::string(capabilities.supportOnline ? "1" : "0"));
        return api::keep(answer, api::print(engine.document));
    });
}

QX_EXPORT const wchar_t* qxBackup_IsLaunchedFromDriveRoot(void)
{
    // Never reads or writes the error channel.
    try {
        // The final slash matters. On "/x/Name.app/" the first parent_path only drops the slash
        // and the second drops the bundle's name, leaving "/x". Without the slash, "/x/Name.app"
        // would end at "/".
        const std::wstring bundle = qx::tools::FileSystemTools::getApplicationBinaryPath();
        if (bundle.empty())
            return L"false";
        // "/x/Name.app/": the folder that holds the bundle is "/x".
        const boost::filesystem::path folder =
            boost::filesystem::path(qx::tools::narrowPath(bundle)).parent_path().parent_path();
        // Only a bundle lying directly in a drive's root matches: with a drive at "/x",
        // "/x/Name.app/" does and "/x/sub/Name.app/" doesn't.
        for (const qx::tools::LogicalDrive& drive : qx::tools::FileSystemTools::getDriveNodes()) {
            try {
                boost::system::error_code error;
                // equivalent compares the folders themselves and not their spelling, so a path
                // through a link matches too. A drive that can't be read sets the error and is
                // passed over.
                if (boost::filesystem::equivalent(qx::tools::narrowPath(drive.path), folder, error) && !error)
                    return L"true";
            } catch (const std::exception&) {
                // This drive cannot be compared; the others still can.
            }
        }
    } catch (...) {
    }
    // Reached when no drive matched and also when something threw, so "false" includes the case
    // where the place couldn't be found out.
    return L"false";
}

QX_EXPORT const wchar_t* qxBackup_GetEvents(unsigned int maxEvents)
{
    static std::wstring answer;
    api::ExportShape shape;
    // A call refused for a pending error doesn't reach qxGetEvents, so it takes no events.
    shape.context = L" from GetEvents";
    shape.message = L"Cant get Events";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Written in the answer's own storage, as keep would copy it there.
        qx::engineCommom::qxGetEvents(maxEvents, answer);
        // The pointer is taken after the call, since writing the events may have moved the buffer.
        // The caller must be done with the text before it polls again.
        return answer.c_str();
    });
}

QX_EXPORT const wchar_t* qxBackup_SetEventCallBack(EventCallBackFn callback, void* userData)
{
    api::ExportShape shape;
    shape.context = L" from SetEventCallBack";
    shape.message = L"Can't set event callback ";
    // userData is handed on as it came. Nothing here copies or frees it, so it stays the caller's.
    return api::runExport(shape, [&]() -> const wchar_t* {
        // A null callback takes the callback away: events are held for
        // polling again.
        Application::getInstance().setEventCallBack(callback, userData);
        return nullptr;
    });
}
