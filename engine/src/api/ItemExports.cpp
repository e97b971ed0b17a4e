// The items behind the engine's DAOs: the well-known DAO ids, the children
// of an item (at once or through events), items described as XML (at once
// or in batches), rename, move, copy and deletion of backed-up items, where
// an item lies on another DAO, a local DAO made again, and a parent path.
// Items cross by full id, "<DAO id>:<item id>".

#include "api/Children.h"
#include "api/Documents.h"
#include "api/EngineCommom.h"
#include "api/Export.h"
#include "app/Application.h"
#include "dao/DaoId.h"
#include "dao/IBusinessObject.h"
#include "dao/IDao.h"
#include "dbg/Log.h"
#include "tools/FileException.h"
#include "tools/Strings.h"

#include <qxBackup.h>

#include <boost/filesystem/path.hpp>
#include <tinyxml.h>

#include <stdexcept>
#include <string>

using qx::app::Application;
namespace api = qx::api;
namespace common = qx::engineCommom;

namespace {

// The shared body of the five root exports. Each passes its own static buffer, so the answer of
// one isn't overwritten by a call to another. The getter comes as a function pointer and is called
// inside the work, so that a throw from it turns into the failure text instead of crossing the
// boundary.
const wchar_t* daoRoot(std::wstring& answer, const wchar_t* failure, const qx::dao::DaoId& (*getter)())
{
    api::ExportShape shape;
    // A root can be asked for while an error is pending, but success empties the channel, so the
    // earlier error is gone afterwards.
    shape.pending = api::Pending::Ignore;
    shape.message = failure;
    return api::runExport(shape, [&]() -> const wchar_t* { return api::keep(answer, getter().getId()); });
}

// <items><item .../></items> printed alone: the DAO writes the item. A
// failure part-way leaves that "item" as far as it was written.
std::wstring itemsElement(const qx::dao::IDao& dao, const std::string& itemId)
{
    TiXmlElement items("items");
    TiXmlElement item("item");
    try {
        // A failure here is swallowed because the caller, qxBackup_RenameItem, has already done
        // its rename: an error would tell the program that nothing was renamed.
        dao.save(itemId, item);
    } catch (const std::exception&) {
    }
    // InsertEndChild stores a copy, so the item must be filled before this line. What is written
    // to it later wouldn't be printed.
    items.InsertEndChild(item);
    return api::print(items);
}

} // namespace

QX_EXPORT const wchar_t* qxBackup_GetHostFileSystemDaoRoot(void)
{
    static std::wstring answer;
    return daoRoot(answer, L"Can't get HostFileSystemDaoRootC", &Application::getHostFileSystemDaoRoot);
}

QX_EXPORT const wchar_t* qxBackup_GetDeviceFileSystemDaoRoot(void)
{
    static std::wstring answer;
    // What was backed up is browsed through the snapshot, not the device DAO.
    return daoRoot(answer, L"Can't get DeviceFileSystemDaoRoot", &Application::getSnapshotFileSystemDaoRoot);
}

QX_EXPORT const wchar_t* qxBackup_GetLocalHostFileSystemDaoRoot(void)
{
    static std::wstring answer;
    return daoRoot(answer, L"Can't get LocalHostFileSystemDaoRoot", &Application::getLocalHostFileSystemDaoRoot);
}

QX_EXPORT const wchar_t* qxBackup_GetOnlineFileSystemDaoRoot(void)
{
    static std::wstring answer;
    return daoRoot(answer, L"Can't get OnlineFileSystemDaoRoot", &Application::getOnlineDaoRoot);
}

QX_EXPORT const wchar_t* qxBackup_OnlineGetLocalHostFileSystemDaoRoot(void)
{
    static std::wstring answer;
    return daoRoot(answer, L"Can't get OnlineLocalHostFileSystemDaoRoot",
                   &Application::getOnlineLocalHostFileSystemDaoRoot);
}

// All children come back in one document. itemsPerEvent is only traced here, while
// qxBackup_ReadChildren passes it on.
QX_EXPORT const wchar_t* qxBackup_GetChildren(const wchar_t* parentFullId, unsigned long itemsPerEvent)
{
    static std::wstring answer;
    // Opened outside runExport, so the arguments are traced even when a pending error refuses the
    // call. The shape has no traceName for that reason: runExport would open a second section.
    qx::dbg::Log log("qxBackup_GetChildren");
    log << "nbItemsPerEvent = " << itemsPerEvent;
    log << "inParentId = " << (parentFullId ? parentFullId : L"(null)");
    std::wstring message = L"Invalid Id: ";
    // The null test guards the conversion to std::wstring. An invalid id is left out of the
    // message, and text() rejects it later inside the work.
    if (parentFullId != nullptr && api::isScalarText(parentFullId))
        message += parentFullId;
    api::ExportShape shape;
    shape.context = L" from GetChildren";
    // The check runs after "Invalid Id" is stored and before the work. An engine without a data
    // path therefore answers "Call qxStart" with the context appended, and the id isn't looked at.
    shape.ready = api::Ready::CheckWithContext;
    shape.message = message.c_str();
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::string parent = qx::tools::narrow(api::text(parentFullId));
        // Declared outside the try so that an empty list remains for the code below after a
        // FileException. That handler stands ahead of the general one, which rethrows and so fails
        // the export.
        api::Children children;
        try {
            children = api::Children(common::qxGetChildren(parent));
        } catch (const qx::tools::FileException& e) {
            // The device went, or the folder cannot be read: the program
            // shows an empty folder (a pending error would make it quit).
            log << "file system failure, no children: " << e.what();
            children = api::Children();
        } catch (const std::exception& e) {
            // The exception's text goes only to the trace. The program gets the "Invalid Id"
            // message, whatever the cause.
            log << "e.what() = " << e.what();
            throw;
        }
        for (const std::string& id : children.ids())
            log << "*listchildrenIter = " << id;
        TiXmlDocument document;
        api::declare(document);
        TiXmlElement root("children");
        // The root is filled before it is inserted, since the document keeps a copy. With no
        // children the answer is still a document with its "children" root.
        children.save(root);
        document.InsertEndChild(root);
        return api::keep(answer, api::print(document));
    });
}

QX_EXPORT const wchar_t* qxBackup_ReadChildren(const wchar_t* parentFullId, unsigned long itemsPerEvent)
{
    api::ExportShape shape = api::refusingShape("qxBackup_ReadChildren", L" from ReadChildren",
                                                L"[qxBackup_ReadChildren] cant read children");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The children themselves don't come back from this call: the program gets the emptied
        // channel's text now and the children through events.
        Application::getInstance().readChildren(api::text(parentFullId), itemsPerEvent);
        return nullptr;
    });
}

// The batch size selects one of two ways: zero reads the items at once and answers with their XML,
// any other value hands the ids over and lets the items arrive in batches.
QX_EXPORT const wchar_t* qxBackup_ReadItems(const wchar_t* childrenXml, unsigned long batchSize)
{
    static std::wstring answer;
    qx::dbg::Log log("qxBackup_ReadItems");
    // Stays empty for a null or invalid argument, so the trace and the message can be built
    // without a throw outside runExport.
    std::wstring request;
    if (childrenXml != nullptr && api::isScalarText(childrenXml))
        request = childrenXml;
    log << "inXmlItems = " << request;
    // Traced here because runExport will refuse the call before the work starts, and refuse()
    // appends the context to the pending document. At this point the error still reads as it was
    // stored.
    if (api::isErrorSet())
        log << " isErrorSet : " << api::ErrorChannel::backup().text();
    const std::wstring message = L"[qxBackup_ReadItems] Invalid Xml: " + request;
    api::ExportShape shape;
    shape.context = L" from ReadItems";
    shape.message = message.c_str();
    return api::runExport(shape, [&]() -> const wchar_t* {
        try {
            TiXmlDocument document;
            api::parseArgument(document, api::text(childrenXml));
            const TiXmlElement* root = document.FirstChildElement("children");
            // A null root covers both a text that didn't parse and one with another root element.
            // The trace tells them apart through Error().
            if (root == nullptr) {
                log << "error  parsing inXmlItems " << (document.Error() ? document.ErrorDesc() : "no children");
                throw std::invalid_argument("no children element");
            }
            api::Children children;
            children.load(*root);
            // On this way the static answer isn't touched, so it still holds the text of the last
            // direct read.
            if (batchSize != 0) {
                common::qxReadItemsAsync(children.ids(), batchSize);
                return nullptr;
            }
            TiXmlDocument items;
            api::declare(items);
            // InsertEndChild copies the temporary and returns the copy held by the document. The
            // items have to be added through that pointer to appear in the print.
            TiXmlElement* itemsRoot = items.InsertEndChild(TiXmlElement("items"))->ToElement();
            // Each pair brings the DAO together with its item, so one request can mix items of
            // several DAOs and each is written by its own.
            for (const auto& pair : common::qxReadItems(children.ids())) {
                TiXmlElement* item = itemsRoot->InsertEndChild(TiXmlElement("item"))->ToElement();
                // One unreadable item doesn't spoil the rest. When the second of three fails, the
                // answer still has three "item" elements, the second holding what was written
                // before the failure.
                try {
                    pair.first->save(pair.second->getId(), *item);
                } catch (const std::exception& e) {
                    log << "exception: " << e.what();
                }
            }
            // Stored first, so that the trace and the returned pointer use the same text.
            api::keep(answer, api::print(items));
            log << "retGetItems = " << answer;
            return answer.c_str();
        } catch (const std::exception& e) {
            log << "exception: " << e.what();
            throw;
        }
    });
}

QX_EXPORT const wchar_t* qxBackup_RenameItem(const wchar_t* fullId, const wchar_t* newName)
{
    static std::wstring answer;
    api::ExportShape shape =
        api::refusingShape("qxBackup_RenameItem", L" from RenameItem", L"Cant rename Item");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // For "D:42" the first part is "D" and the second "42". The rename uses only the item id;
        // the DAO id serves later to describe the result.
        const std::pair<std::string, std::string> idPair =
            common::splitFullId(qx::tools::narrow(api::text(fullId)));
        const std::wstring name = api::text(newName);
        Application& application = Application::getInstance();
        const std::shared_ptr<qx::dao::IBusinessObject> renamed = application.renameItem(idPair.second, name);
        // A null result is a failure. The throw keeps "Cant rename Item" in the channel.
        if (!renamed)
            throw std::runtime_error("nothing renamed");
        // The rename is done: from here on the answer describes the item,
        // through the named DAO when it holds it, else through the snapshot.
        std::shared_ptr<qx::dao::IDao> dao;
        // Nothing in this search may fail the export, as the rename can't be undone here. A getDao
        // that throws, a null DAO and a DAO without the item all lead to the snapshot. The lookup
        // uses the id of the renamed object, which need not be the one given.
        try {
            dao = application.getDao(qx::dao::DaoId(idPair.first));
            if (dao && !dao->getItem(renamed->getId()))
                dao.reset();
        } catch (const std::exception&) {
            // getItem may have thrown after the DAO was found. Without the reset, that DAO would
            // be used below.
            dao.reset();
        }
        if (!dao)
            dao = application.getDao(Application::getSnapshotFileSystemDaoRoot());
        // With no DAO to describe it, the item is answered as an empty element, and the call still
        // counts as a success.
        if (!dao) {
            TiXmlElement items("items");
            items.InsertEndChild(TiXmlElement("item"));
            return api::keep(answer, api::print(items));
        }
        return api::keep(answer, itemsElement(*dao, renamed->getId()));
    });
}

QX_EXPORT const wchar_t* qxBackup_MoveItems(const wchar_t* itemsXml, const wchar_t* destinationFullId)
{
    api::ExportShape shape = api::refusingShape("qxBackup_MoveItems", L" from MoveItems", L"Cant Move Item");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The list and the destination are both read before moveItems is called, so a bad argument
        // moves nothing.
        const std::list<std::string> ids = common::parseInItems(qx::tools::narrow(api::text(itemsXml)));
        // Only the item id of the destination is used; the DAO id in front of it is dropped.
        const std::string destination = common::splitFullId(qx::tools::narrow(api::text(destinationFullId))).second;
        Application::getInstance().moveItems(ids, destination);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_CopyItems(const wchar_t* itemsXml, const wchar_t* destinationFullId)
{
    api::ExportShape shape = api::refusingShape("qxBackup_CopyItems", L" from CopyItems", L"Cant copy Item");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // Arguments are prepared as in qxBackup_MoveItems: everything is parsed first, and the
        // destination is cut down to its item id.
        const std::list<std::string> ids = common::parseInItems(qx::tools::narrow(api::text(itemsXml)));
        const std::string destination = common::splitFullId(qx::tools::narrow(api::text(destinationFullId))).second;
        Application::getInstance().copyItems(ids, destination);
        return nullptr;
    });
}

QX_EXPORT const wchar_t* qxBackup_DeleteItem(const wchar_t* fullId)
{
    api::ExportShape shape =
        api::refusingShape("qxBackup_DeleteItem", L" from DeleteItem", L"Cant launch qxBackup_DeleteItem");
    return api::runExport(shape, [&]() -> const wchar_t* {
        // The deletion goes by item id alone, so the DAO named in the full id doesn't limit where
        // it applies.
        const std::string itemId = common::splitFullId(qx::tools::narrow(api::text(fullId))).second;
        Application::getInstance().deleteItemFromApplication(itemId);
        return nullptr;
    });
}

// The item is named by full id, but the other DAO by its bare DAO id.
QX_EXPORT const wchar_t* qxBackup_GetDeviceUriFromItem(const wchar_t* fullId, const wchar_t* daoId)
{
    static std::wstring answer;
    api::ExportShape shape =
        api::refusingShape("qxBackup_GetDeviceUriFromItem", L" from GetDeviceUriFromItem",
                           L"Bad File Id in qxGetHostUriFromItem", L"0", L"ERROR");
    return api::runExport(shape, [&]() -> const wchar_t* {
        const std::string uri = Application::getInstance().getDeviceUriFromItem(
            qx::tools::narrow(api::text(fullId)), qx::tools::narrow(api::text(daoId)));
        // An empty URI means that the item wasn't found on that DAO. It is reported as "ERROR",
        // not as the default "FATAL".
        if (uri.empty())
            throw std::invalid_argument("no such item there");
        TiXmlElement element("uri");
        // As a text node the URI gets its & and < escaped by TinyXML when printed; joined by hand
        // it could break the XML.
        element.InsertEndChild(TiXmlText(uri));
        return api::keep(answer, api::print(element));
    });
}

QX_EXPORT const wchar_t* qxBackup_RefreshLocalDao(const wchar_t* daoId)
{
    api::ExportShape shape = api::refusingShape("qxBackup_RefreshLocalDao", L" from RefreshLocalDao",
                                                L"[qxBackup_RefreshLocalDao] Cant ");
    return api::runExport(shape, [&]() -> const wchar_t* {
        try {
            Application::getInstance().reloadLocalDao(qx::dao::DaoId(api::text(daoId)));
        } catch (...) {
            // The work can't reach the section that runExport opened, so it opens its own to write
            // the line. The rethrow lets runExport answer with the stored message.
            qx::dbg::Log log("qxBackup_RefreshLocalDao");
            log << "exception caught";
            throw;
        }
        return nullptr;
    });
}

// Works on the text alone and doesn't look at the disk. "/a/b/c" gives "/a/b", whether or not it
// exists. A bare "c" gives the empty text, which is a success.
QX_EXPORT const wchar_t* qxBackup_GetParentPath(const wchar_t* path)
{
    static std::wstring answer;
    std::wstring message = L"[qxBackup_GetParentPath] Can't get parent path :  ";
    if (path != nullptr && api::isScalarText(path))
        message += path;
    api::ExportShape shape;
    shape.traceName = "qxBackup_GetParentPath";
    shape.pending = api::Pending::Ignore;
    shape.code = L"0";
    shape.criticity = L"ERROR";
    shape.message = message.c_str();
    return api::runExport(shape, [&]() -> const wchar_t* {
        try {
            const boost::filesystem::path given(qx::tools::narrowPath(api::text(path)));
            return api::keep(answer, qx::tools::widenPath(given.parent_path().string()));
        } catch (...) {
            qx::dbg::Log log("qxBackup_GetParentPath");
            log << "exception caught";
            throw;
        }
    });
}
