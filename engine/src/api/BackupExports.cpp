// The engine's long tasks started and stopped by the program: backups of
// the current profile, restores of one item or of a list into a folder
// (one of which may wait for its end), the size estimate of a backup rule,
// and the files dropped on a window, into the vault or onto the online
// storage. Each export checks and reads its request and hands the work to
// the engine application, which queues it; the work reports through events.

#include "api/Documents.h"
#include "api/EngineCommom.h"
#include "api/Export.h"
#include "app/Application.h"
#include "dbg/Log.h"
#include "options/EmptyTargetfactory.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/algorithm/string/trim.hpp>
#include <tinyxml.h>

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using qx::app::Application;
namespace api = qx::api;
namespace common = qx::engineCommom;

namespace {

// A standard failure of the work is written to the trace before it ends
// the export.
template <class Work> void traced(qx::dbg::Log& log, Work&& work)
{
    // A standard exception is logged and rethrown as the same object, so its type survives for the
    // handlers further out; anything not derived from std::exception passes through unlogged.
    try {
        work();
    } catch (const std::exception& e) {
        log << "exception: " << e.what();
        throw;
    }
}

} // namespace

// Chooses one of four engine calls by comparing the job word whole and case-sensitively: "live"
// reaches startLiveSync, while "Live" or an empty word falls through to the bad job branch and
// starts nothing.
QX_EXPORT const wchar_t* qxBackup_StartSync(const wchar_t* job)
{
    qx::dbg::Log log("qxBackup_StartSync");
    // Read before runExport because the failure message quotes the word. Null, or text that
    // isScalarText turns down, becomes an empty word, so no string is built from null and the
    // message ends at "Error:"; with "sync" it reads "[qxBackup_StartSync] Error:sync".
    const std::wstring word = job != nullptr && api::isScalarText(job) ? std::wstring(job) : std::wstring();
    const std::wstring message = L"[qxBackup_StartSync] Error:" + word;
    api::ExportShape shape;
    shape.context = L" from StartSync";
    shape.ready = api::Ready::CheckWithoutContext;
    // The pointer comes from a named local declared before the shape, so it stays valid through
    // the whole of runExport; a temporary string would be gone after this statement.
    shape.message = message.c_str();
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The result is dropped because word already holds the text. The call comes first so that
        // an argument it refuses by throwing never gets as far as the engine.
        api::text(job);
        Application& application = Application::getInstance();
        traced(log, [&] {
            if (word == L"sync")
                application.startManualSync();
            else if (word == L"live")
                application.startLiveSync();
            else if (word == L"online")
                application.startOnlineSync();
            else if (word == L"onlineVault")
                application.startOnlineVaultBackup();
            else {
                // The error naming the word is stored before the throw, so it is in place when the
                // exception leaves the body.
                api::setLastError(L"1", L"FATAL", L"[qxBackup_StartSync] Error - Bad job:" + word);
                throw api::BadArgument("bad job");
            }
        });
        return nullptr;
    });
}

// Picks the stop call by the same whole-word comparison as qxBackup_StartSync. An unrecognised
// word stores its own error and throws before a stop call is made.
QX_EXPORT const wchar_t* qxBackup_StopSync(const wchar_t* job)
{
    qx::dbg::Log log("qxBackup_StopSync");
    api::ExportShape shape;
    shape.context = L" from StopSync";
    shape.ready = api::Ready::CheckWithoutContext;
    shape.message = L"[qxBackup_StopSync] Error";
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The fixed message does not quote the word here, so the argument can be read inside the
        // body, where a throw from api::text goes to runExport.
        const std::wstring word = api::text(job);
        Application& application = Application::getInstance();
        traced(log, [&] {
            if (word == L"sync")
                application.stopManualSync();
            else if (word == L"live")
                application.endLiveSync();
            else if (word == L"online")
                application.stopOnlineSync();
            else {
                api::setLastError(L"1", L"FATAL", L"[qxBackup_StopSync] Error - Bad job:" + word);
                throw api::BadArgument("bad job");
            }
        });
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_StartRestore(const wchar_t* snapshotFullId, const wchar_t* destination)
{
    api::ExportShape shape = api::refusingShape("qxBackup_StartRestore", L" from StartRestore",
                                                L"Cant launch qxBackup_StartRestore");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Both arguments are converted before startRestore is entered, so a throw from either one
        // starts nothing. C++ does not fix which of the two is read first.
        Application::getInstance().startRestore(qx::tools::narrow(api::text(snapshotFullId)), api::text(destination));
        return nullptr;
    });
}

// Sorts the targets into included and excluded ids, then makes a single engine call with both
// lists. The whole document is checked before that call, so one bad target refuses the request
// with nothing restored.
QX_EXPORT const wchar_t* qxBackup_StartRestoreFromIdList(const wchar_t* targetsXml, const wchar_t* daoId,
                                                         const wchar_t* destination, bool wait)
{
    api::ExportShape shape;
    shape.context = L" from StartRestoreFromIdList";
    shape.message = L"Cant launch qxBackup_StartRestoreFromIdList";
    return api::runExport(shape, [&]() -> const wchar_t* {
        qx::dbg::Log log("qxBackup_StartRestoreFromIdList");
        const std::wstring dao = api::text(daoId);
        const std::wstring folder = api::text(destination);
        TiXmlDocument document;
        api::parseArgument(document, api::text(targetsXml));
        // A document without "targets" is refused, but an empty "targets" element passes and leads
        // to a call with two empty lists.
        const TiXmlElement* targets = document.FirstChildElement("targets");
        if (targets == nullptr)
            throw std::invalid_argument("no targets");
        const std::string wantedDao = qx::tools::narrow(dao);
        std::list<std::string> included, excluded;
        for (const TiXmlElement* target = targets->FirstChildElement("target"); target;
             target = target->NextSiblingElement("target")) {
            // A missing attribute or exactly "true" includes the target; any other value, such as
            // "false", "True" or "1", excludes it.
            const char* include = target->Attribute("include");
            // GetText gives null for an element without text, which must not reach std::string.
            // Trimming drops the blanks and line feeds around an id, which would otherwise become
            // part of it.
            const std::string fullId =
                boost::algorithm::trim_copy(std::string(target->GetText() ? target->GetText() : ""));
            const std::pair<std::string, std::string> idPair = common::splitFullId(fullId);
            // copyIdListToUri takes one DAO for both lists, and the lists keep only the second
            // half of each id. A target of another DAO would therefore be looked up in the wrong
            // place, so it ends the whole request.
            if (idPair.first != wantedDao) {
                log << "idPair.first != outPath";
                throw std::invalid_argument("a target of another DAO");
            }
            (include == nullptr || std::string(include) == "true" ? included : excluded).push_back(idPair.second);
        }
        // With wait, only a restore that reached its end succeeded.
        bool ended = false;
        // The try covers the engine call alone: the std::invalid_argument thrown above for missing
        // targets or a foreign DAO must not be reported as an id that was not found.
        try {
            ended = Application::getInstance().copyIdListToUri(dao, included, folder, excluded, wait);
        } catch (const std::invalid_argument& e) {
            // Nothing to restore: the refusal names the first id not found.
            api::setLastError(L"1", L"FATAL",
                              L"Cant launch qxBackup_StartRestoreFromIdList: " + qx::tools::widen(e.what()));
            throw;
        }
        // A false result is turned into an exception, so the null answer below is given only after
        // a true one.
        if (!ended)
            throw std::runtime_error("the restore ended without its end");
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_StopRestore(void)
{
    // This refusal carries its own code "0" and criticity "ERROR", where qxBackup_StartRestore
    // leaves both to the defaults of refusingShape.
    api::ExportShape shape = api::refusingShape("qxBackup_StopRestore", L" from StopRestore",
                                                L"[qxBackup_StopRestore] Can't stop restore", L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application::getInstance().stopRestore();
        return nullptr;
    });
}

// Builds a blank rule, fills it from the first "syncRule" element whose location matches the
// online flag, and hands it to the estimator.
QX_EXPORT const wchar_t* qxBackup_StartSizeEstimator(const wchar_t* syncRulesXml, bool online)
{
    api::ExportShape shape;
    shape.context = L" from StartSizeEstimator";
    shape.ready = api::Ready::CheckWithoutContext;
    shape.message = L"Invalid SyncRule";
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application& application = Application::getInstance();
        const std::shared_ptr<qx::options::Options> options = application.getOptions();
        // The engine may have no options yet; the rule then gets a null filter factory instead of
        // a call through a null pointer.
        auto rule = std::make_shared<qx::options::SyncRule>(
            qx::options::FILE, std::make_shared<qx::options::EmptyTargetfactory>(),
            options ? options->getFilterFactory() : std::shared_ptr<qx::options::IFilterFactory>(),
            qx::options::LOCAL);
        TiXmlDocument document;
        api::parseArgument(document, api::text(syncRulesXml));
        // Without a "syncRules" element, or without a match in it, the rule goes to the estimator
        // as built above: FILE and LOCAL.
        if (const TiXmlElement* rules = document.FirstChildElement("syncRules")) {
            const qx::options::SyncRuleLocation wanted = online ? qx::options::ONLINE : qx::options::LOCAL;
            for (const TiXmlElement* element = rules->FirstChildElement("syncRule"); element;
                 element = element->NextSiblingElement("syncRule")) {
                // A throwaway rule is built from each element just to read its location, so the
                // real rule is loaded once at most. With online set and the locations LOCAL,
                // ONLINE, ONLINE, the second element is loaded and the third is not looked at.
                if (qx::options::SyncRule(*element).getLocation() == wanted) {
                    rule->load(*element);
                    break;
                }
            }
        }
        application.startSizeEstimator(rule);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_StopSizeEstimator(void)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_StopSizeEstimator";
    shape.context = L" from StopSizeEstimator";
    shape.message = L"Cant start qxBackup_StopSizeEstimator";
    shape.failureMessage = L"Cant start qxBackup_StopSizeEstimator (...)";
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application::getInstance().stopSizeEstimator();
        return nullptr;
    });
}

// Checks in turn the DAO of the folder, the dropped document and the folder itself, and calls the
// engine only when all three pass.
QX_EXPORT const wchar_t* qxBackup_SecureDroppedItems(const wchar_t* vaultFolderFullId, const wchar_t* droppedXml)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_SecureDroppedItems";
    shape.context = L" from SecureDroppedItems";
    shape.ready = api::Ready::CheckWithoutContext;
    shape.message = L"qxBackup_SecureDroppedItems error";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::pair<std::string, std::string> folder =
            common::splitFullId(qx::tools::narrow(api::text(vaultFolderFullId)));
        // Only ids of the snapshot file system are taken, because the engine call below receives
        // the path half alone and could not tell another DAO's folder apart.
        if (qx::tools::widen(folder.first) != Application::getSnapshotFileSystemDaoRoot().getId()) {
            api::setLastError(L"1", L"FATAL", L"qxBackup_SecureDroppedItems error bad dao");
            throw api::BadArgument("bad dao");
        }
        common::DroppedByFolder dropped;
        common::StoredNames storedNames;
        if (!common::parseDroppedItemsXml(api::text(droppedXml), dropped, storedNames))
            throw api::BadArgument("bad xml");
        // The vault's root holds its folders only: what is dropped goes into one.
        if (folder.second.empty() || folder.second == "/") {
            // This check follows the parse, so a request with both a bad document and the root as
            // its folder is refused for the document.
            api::setLastError(L"1", L"FATAL",
                              L"qxBackup_SecureDroppedItems error: nothing can be dropped into the vault's root, "
                              L"only into one of its folders");
            throw api::BadArgument("the vault's root");
        }
        Application::DroppedItems items;
        for (const auto& entry : dropped) {
            // Indexing creates the entry, so a folder with no paths still becomes a key, and two
            // keys that widen to the same text share one list. The folder is widened while its
            // paths stay narrow, as DroppedItems wants them.
            std::list<std::shared_ptr<std::string>>& paths = items[qx::tools::widenPath(entry.first)];
            for (const std::string& path : entry.second)
                paths.push_back(std::make_shared<std::string>(path));
        }
        Application::getInstance().secureDroppedItems(folder.second, items, storedNames);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_SecureStopDroppedItems(void)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_SecureStopDroppedItems";
    shape.context = L" from SecureStopDroppedItems";
    shape.message = L"Cant start qxBackup_SecureStopDroppedItems";
    shape.failureMessage = L"Cant start qxBackup_SecureStopDroppedItems (...)";
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application::getInstance().stopDroppedItemsAction();
        return nullptr;
    });
}

// Uses the parse overload that yields one flat list, without the grouping by folder and the stored
// names of the vault drop.
QX_EXPORT const wchar_t* qxBackup_uploadDroppedItems(const wchar_t* onlineFolder, const wchar_t* droppedXml)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_uploadDroppedItems";
    shape.context = L" from uploadDroppedItems";
    shape.ready = api::Ready::CheckWithoutContext;
    shape.message = L"qxBackup_uploadDroppedItems error";
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::wstring destination = api::text(onlineFolder);
        std::list<std::string> paths;
        if (!common::parseDroppedItemsXml(api::text(droppedXml), paths))
            throw api::BadArgument("bad xml");
        // The engine call takes wide paths, so the list is rebuilt in the same order, with
        // duplicates kept.
        std::list<std::wstring> widePaths;
        for (const std::string& path : paths)
            widePaths.push_back(qx::tools::widen(path));
        // An upload that cannot be started answers this export's error.
        Application::getInstance().uploadDroppedItems(destination, widePaths);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_stopUploadDroppedItems(void)
{
    api::ExportShape shape;
    shape.traceName = "qxBackup_stopUploadDroppedItems";
    shape.context = L" from stopUploadDroppedItems";
    shape.message = L"Cant start stopUploadDroppedItems";
    shape.failureMessage = L"Cant start stopUploadDroppedItems (...)";
    return api::runExport(shape, [&]() -> const wchar_t* {
        Application::getInstance().stopUploadDroppedItems();
        return nullptr;
    });
}
