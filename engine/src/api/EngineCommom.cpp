/*
 * Turns requests of the exported functions into calls on the one Application object and into the
 * documents or lists handed back. Item requests share one path: splitFullId cuts the full id, its
 * first half picks a DAO from the application, and its second half finds the object there.
 * Dropped-item requests do not touch the application: droppedTexts reads the XML, and the
 * parseDroppedItemsXml overloads write to the caller's containers once the request is accepted. A
 * missing DAO or item is reported by exception, a profile failure by false or an empty text, and a
 * refused drop by false and a stored backup error.
 */
#include "api/EngineCommom.h"

#include "api/Documents.h"
#include "api/Export.h"
#include "api/ProfileDocuments.h"
#include "app/Application.h"
#include "app/EngineNeedUpdateEvent.h"
#include "app/Profile.h"
#include "app/ProfileVersionMismatchException.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "events/EventsText.h"
#include "dao/DaoId.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "filedao/FileDaoTools.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"
#include "tools/TiXmlTools.h"

#include <boost/algorithm/string/trim.hpp>
#include <boost/optional.hpp>
#include <tinyxml.h>

#include <list>
#include <stdexcept>
#include <memory>

namespace qx {
namespace engineCommom {

using app::Application;

void qxStart(const std::wstring& dataPath, const std::wstring& branding, const std::wstring& productId,
             const std::wstring& productVersion)
{
    // An empty data path would put the application folder below whatever
    // the working folder happens to be.
    if (dataPath.empty())
        throw std::invalid_argument("no data path");
    // Set before the start, so that the application starts with this product line already current.
    // An empty branding leaves the earlier one in place.
    if (!branding.empty())
        coreres::CoreRes::setBranding(branding);
    Application::getInstance().start(dataPath, productId, productVersion);
}

void qxTearDown()
{
    // asInstance only asks. getInstance would make an application just to stop it, so a tear-down
    // without a start, or a second one in a row, ends here.
    if (!Application::asInstance())
        return;
    Application::getInstance().stop();
    Application::dispose();
}

void qxGetEvents(unsigned long maxEvents, std::wstring& answer)
{
    QX_LOG_FUNCTION(log);
    const std::list<std::shared_ptr<events::IEvent>> taken =
        Application::getInstance().getEventQueue()->pop(maxEvents);
    events::eventsText(taken, log, answer);
}

std::wstring qxReadProfile(const std::wstring& name)
{
    QX_LOG_FUNCTION(log);
    Application& application = Application::getInstance();
    // Still empty when no profile is open; the store is then asked with the empty name. With
    // "Home" open, an empty argument is answered from memory, while the argument "Home" is read
    // from the store and lacks changes that are only in memory.
    const std::wstring wanted = name.empty() ? application.getCurrentProfileName() : name;
    try {
        // The open profile as the engine holds it: what the Options
        // functions changed in memory is in it, so that the program's
        // UpdateCurrentProfile(ReadProfile()) keeps those changes.
        if (name.empty() && !wanted.empty())
            return api::profileDocument(application.getProfile());
        return api::profileDocument(application.getProfile(wanted));
    } catch (const app::ProfileVersionMismatchException& e) {
        log << "qxReadProfile expcetion " << e.what();
        // The event is an addition to the result: like the general handler below, this one falls
        // through to the empty text.
        application.getEventQueue()->push(std::make_shared<app::EngineNeedUpdateEvent>());
    } catch (const std::exception& e) {
        log << "qxReadProfile expcetion " << e.what();
    }
    return std::wstring();
}

bool qxUpdateCurrentProfile(const std::wstring& profileXml)
{
    QX_LOG_FUNCTION(log);
    try {
        Application& application = Application::getInstance();
        // Needed for the whole call: the replacement is built from its factories, password manager
        // and edition, keepKeys takes the keys from it, and its name is what the document is
        // measured against.
        const app::Profile current = application.getProfile();
        TiXmlDocument document;
        api::parseArgument(document, profileXml);
        // Traced through redacted and not as received, because a profile document can carry key
        // settings.
        log << "inConfig " << api::redacted(document) << " <" << current.getProfileName() << ">";
        app::Profile replacement(current.getTargetFactory(), current.getFilterFactory(), current.getProfileName(),
                                 current.getHostPropertiesFactory(), current.getPasswordManager(),
                                 current.getEdition());
        log << "New profile declared";
        TiXmlElement* root = document.RootElement();
        // RootElement is null for a document without elements. Both cases are refused before
        // anything is loaded.
        if (root == nullptr || root->ValueStr() != "profile")
            return false;
        // Must come before load: it works on the parsed document, so that load then reads the
        // current profile's keys. In the other order the document's own keys would be the ones
        // loaded.
        api::keepKeys(*root, current);
        replacement.load(*root);
        // Compared after load, since the replacement was constructed with the current name and
        // only loading can change it. With "Home" open, a document naming "Work" is loaded into
        // the replacement and then dropped here.
        if (replacement.getProfileName() != current.getProfileName()) {
            log << "UpdateCurrentProfile bad profile config";
            return false;
        }
        // The only step that changes the application; each refusal or exception before it leaves
        // the current profile as it was.
        application.updateCurrentProfile(replacement);
        return true;
    } catch (const std::exception& e) {
        log << "exception: " << e.what();
        return false;
    }
}

// --- Items.

std::pair<std::string, std::string> splitFullId(const std::string& fullId)
{
    const std::string::size_type colon = fullId.find(':');
    // "files" gives ("files", ""), "files:12:ab" gives ("files", "12:ab") and ":7" gives ("",
    // "7"). Callers get no error from here; a wrong half shows when the DAO or the item is looked
    // up.
    if (colon == std::string::npos)
        return {fullId, std::string()};
    return {fullId.substr(0, colon), fullId.substr(colon + 1)};
}

std::list<std::string> parseInItems(const std::string& xml)
{
    TiXmlDocument document;
    tools::TiXmlTools::parseText(document, xml);
    // The error flag is asked first, because TinyXML can keep the part of a tree it had built
    // before the error.
    const TiXmlElement* items = document.Error() ? nullptr : document.FirstChildElement("items");
    if (items == nullptr)
        throw std::invalid_argument("parseInItems bad xml");
    std::list<std::string> ids;
    for (const TiXmlElement* id = items->FirstChildElement("id"); id; id = id->NextSiblingElement()) {
        // GetText is null for an element that is empty or does not begin with text, and a
        // std::string must not be built from null.
        const std::string text = boost::algorithm::trim_copy(std::string(id->GetText() ? id->GetText() : ""));
        // The emptiness test is on the whole text, before the cut: "files:12" adds "12", while
        // "files:" adds an empty id.
        if (!text.empty())
            ids.push_back(splitFullId(text).second);
    }
    return ids;
}

std::list<std::string> qxGetChildren(const std::string& parentFullId)
{
    QX_LOG_FUNCTION(log);
    const std::pair<std::string, std::string> idPair = splitFullId(parentFullId);
    const std::shared_ptr<dao::IDao> dao = Application::getInstance().getDao(dao::DaoId(idPair.first));
    log << "idPair.first.get() = " << idPair.first;
    log << "idPair.second = " << idPair.second;
    if (!dao) {
        log << "Error : dao is null";
        throw std::invalid_argument("Error : dao is null");
    }
    const std::shared_ptr<dao::IBusinessObject> parent = dao->getItem(idPair.second);
    if (!parent) {
        log << "Error : parent is null";
        throw std::invalid_argument("Error : parent is null");
    }
    std::list<std::string> children;
    try {
        // The children are asked for by the id that the found object reports. getFullId puts the
        // DAO part back, so a result can be passed to this function again or to qxReadItems.
        for (const std::shared_ptr<dao::IBusinessObject>& businessObject : dao->getChildren(parent->getId())) {
            children.push_back(dao->getFullId(businessObject->getId()));
            log << "dao->getFullId( businessObject->getId() ) = " << children.back();
        }
    } catch (const std::exception& e) {
        // A part of the list would show a folder as holding less than it does.
        log << "exception: " << e.what();
        // If the third child fails, the two ids already gathered go as well. The answer then
        // equals that of a parent without children, and only the trace tells them apart.
        children.clear();
    }
    return children;
}

DaoItems qxReadItems(const std::list<std::string>& fullIds)
{
    QX_LOG_FUNCTION(log);
    Application& application = Application::getInstance();
    DaoItems items;
    for (const std::string& fullId : fullIds) {
        log << "*inItemsIter = " << fullId;
        const std::pair<std::string, std::string> idPair = splitFullId(fullId);
        log << "idPair.first = " << idPair.first;
        log << "idPair.second = " << idPair.second;
        const std::shared_ptr<dao::IDao> dao = application.getDao(dao::DaoId(idPair.first));
        if (!dao) {
            log << "dao is null";
            throw std::invalid_argument("qxReadItems : dao is null");
        }
        // Also an item a backup run let go of (IDao::findItem).
        const std::shared_ptr<dao::IBusinessObject> item = dao->findItem(idPair.second);
        if (!item) {
            log << "bo is null";
            throw std::invalid_argument("qxReadItems : bo is null");
        }
        // The pair shares ownership of both, so the DAO stays alive as long as the caller keeps
        // the item. A later id that fails throws, and the pairs gathered so far are released.
        items.emplace_back(dao, item);
    }
    return items;
}

void qxReadItemsAsync(const std::list<std::string>& fullIds, unsigned long batchSize)
{
    QX_LOG_FUNCTION(log);
    // Refused before the start is announced. The size test below runs after a push, so it would
    // never match 0 and all ids would end up in one batch.
    if (batchSize == 0)
        throw std::invalid_argument("qxReadItemsAsync : no batch size");
    Application& application = Application::getInstance();
    application.startReadItems();
    std::list<std::string> batch;
    for (const std::string& fullId : fullIds) {
        batch.push_back(fullId);
        // Five ids with a batch size of 2 go out as 2, 2 and, after the loop, 1. Four ids go out
        // as 2 and 2, and the test after the loop then avoids an empty batch. Without ids, the
        // start is followed directly by the finish.
        if (batch.size() == batchSize) {
            application.readItems(batch);
            batch.clear();
        }
    }
    if (!batch.empty())
        application.readItems(batch);
    application.finishReadItems();
}

// --- Dropped items.

namespace {

// The trimmed texts of the request, or false (error stored) without its root;
// with `names`, the attribute storedName of each (absent: none).
bool droppedTexts(const std::wstring& xml, std::list<std::string>& texts,
                  std::list<boost::optional<std::string>>* names = nullptr)
{
    TiXmlDocument document;
    try {
        api::parseArgument(document, xml);
    } catch (const std::exception&) {
        // With its children gone the document has no root to find, so a failed parse ends in the
        // same refusal as a missing "dropped_uris".
        document.Clear();
    }
    // A text that does not parse has no request, whatever TinyXML kept of it.
    const TiXmlElement* root = document.Error() ? nullptr : document.FirstChildElement("dropped_uris");
    if (root == nullptr) {
        api::setLastError(L"1", L"FATAL", L"qxBackup_SecureDroppedItems bad xml");
        return false;
    }
    for (const TiXmlElement* uri = root->FirstChildElement("uri"); uri; uri = uri->NextSiblingElement()) {
        // Empty texts are kept here, so that texts and names have the same length; the callers
        // leave them out.
        texts.push_back(boost::algorithm::trim_copy(std::string(uri->GetText() ? uri->GetText() : "")));
        if (names) {
            // With its length: a character reference to U+0000 is in the
            // text, and must be refused rather than cut the name there.
            const std::string* stored = uri->Attribute(std::string("storedName"));
            // One entry for each element, also without the attribute: parseDroppedItemsXml walks
            // both lists in step.
            names->push_back(stored ? boost::optional<std::string>(*stored) : boost::none);
        }
    }
    return true;
}

// A stored name is one name, as a rename takes it: not empty, not "." nor
// "..", no "/" and no NUL, valid text, and at most 255 bytes of UTF-8 (what
// a restore can give a file name).
const std::string::size_type kLongestStoredName = 255;

bool isStorableName(const std::string& name)
{
    // size() counts bytes and not characters: 127 letters of two bytes each make 254 and pass, 128
    // make 256 and are refused.
    if (name.empty() || name.size() > kLongestStoredName || name == "." || name == ".." ||
        name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    // Bytes that are not valid UTF-8 do not survive the way to wide text and back, so the
    // comparison finds them.
    const std::wstring wide = tools::widen(name);
    return api::isScalarText(wide) && tools::narrow(wide) == name;
}

} // namespace

bool parseDroppedItemsXml(const std::wstring& xml, DroppedByFolder& byFolder)
{
    // The stored names are still checked and can still refuse the request; only their values are
    // not handed out.
    StoredNames ignored;
    return parseDroppedItemsXml(xml, byFolder, ignored);
}

bool parseDroppedItemsXml(const std::wstring& xml, DroppedByFolder& byFolder, StoredNames& storedNames)
{
    QX_LOG_FUNCTION(log);
    std::list<std::string> texts;
    std::list<boost::optional<std::string>> names;
    if (!droppedTexts(xml, texts, &names))
        return false;
    // Filled first and merged into the caller's maps at the very end, so a refusal halfway through
    // leaves those maps untouched.
    DroppedByFolder found;
    StoredNames stored;
    // The name each item gets in the vault folder, as its ids compare them.
    struct Taken {
        int items = 0;
        bool stored = false;
    };
    std::map<std::string, Taken> taken;
    auto nextName = names.begin();
    for (std::string path : texts) {
        // Advanced before any "continue", or a skipped path would shift the later names onto the
        // wrong items.
        const boost::optional<std::string> storedName = *nextName++;
        // Comes before the path is looked at, so a bad stored name refuses the request even where
        // its path would have been skipped.
        if (storedName && !isStorableName(*storedName)) {
            api::setLastError(L"1", L"FATAL", L"qxBackup_SecureDroppedItems error: a stored name is not a file name");
            return false;
        }
        if (path.compare(0, 7, "file://") == 0) {
            // What a file URL names; one that names nothing is left out.
            path = tools::narrow(tools::FileSystemTools::getFilePathFromFileReference(tools::widen(path)));
            if (path == "???")
                path.clear();
            if (path.empty())
                log << "a file reference that does not resolve is skipped";
        }
        if (path.empty())
            continue;
        if (path[0] != '/') {
            log << "a relative path is skipped: " << path;
            continue;
        }
        // Stops at one character, so "///" becomes "/" and "/a/b//" becomes "/a/b". The split
        // below can then count on a last part that is not empty.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        // The root has no last part, so it cannot take a stored name and does not count in the
        // name comparison either.
        if (path == "/") {
            if (storedName) {
                api::setLastError(L"1", L"FATAL",
                                  L"qxBackup_SecureDroppedItems error: a stored name is not a file name");
                return false;
            }
            found["/"].push_back("/");
            continue;
        }
        // "/home/x/a.txt" has its last slash at 7 and gives "/home/x" and "a.txt". "/a.txt" has it
        // at 0, where substr would give an empty folder, so "/" is set instead.
        const std::string::size_type slash = path.rfind('/');
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        const std::string own = path.substr(slash + 1);
        const std::string full = folder == "/" ? "/" + own : folder + "/" + own;
        found[folder].push_back(full);
        if (storedName)
            stored[full] = *storedName;
        // Counted across all folders, since the items meet in one vault folder. "/a/x.txt" and
        // "/b/x.txt" without stored names give 2 items and no stored flag, which is accepted. If
        // the first has the stored name "X.TXT", both still share one key, the flag is set and the
        // request is refused.
        Taken& inFolder = taken[filedao::daotools::upperAZ(storedName ? *storedName : own)];
        ++inFolder.items;
        inFolder.stored = inFolder.stored || storedName.is_initialized();
    }
    // Two items of one name in the vault folder, where one was given its
    // name to be kept apart: the second would be stored over the first.
    for (const auto& entry : taken)
        if (entry.second.items > 1 && entry.second.stored) {
            api::setLastError(L"1", L"FATAL",
                              L"qxBackup_SecureDroppedItems error: two dropped items would have the same name in "
                              L"the vault folder");
            return false;
        }
    // The paths go behind those the caller's map already holds for the folder.
    for (auto& entry : found)
        byFolder[entry.first].splice(byFolder[entry.first].end(), entry.second);
    // insert keeps an entry the caller already has for the same path.
    storedNames.insert(stored.begin(), stored.end());
    return true;
}

bool parseDroppedItemsXml(const std::wstring& xml, std::list<std::string>& paths)
{
    std::list<std::string> texts;
    // Without a names list, storedName is not read and cannot refuse the request. File references
    // and relative paths are handed on unresolved.
    if (!droppedTexts(xml, texts))
        return false;
    for (const std::string& text : texts)
        if (!text.empty())
            paths.push_back(text);
    return true;
}

} // namespace engineCommom
} // namespace qx
