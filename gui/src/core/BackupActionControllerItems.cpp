// Requests on the items of the engine's trees, and on the computer's files.
#include "core/BackupActionController.h"

#include "core/EngineText.h"
#include "model/BackupOptionsModel.h"
#include "model/ModelLazyFactory.h"
#include "model/TreeItem.h"
#include "parser/BackupStartEventParser.h"
#include "parser/GetChildrenParser.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QMutexLocker>

#include <qxBackup.h>

namespace qx {
namespace core {

namespace {

// The engine's answer naming the DAO of a tree source (ETREE_SRC); null for
// a source outside 0 to 4.
const wchar_t* rootOfSource(int source)
{
    switch (source) {
    case model::ETREE_LOCALHOST: return qxBackup_GetLocalHostFileSystemDaoRoot();
    case model::ETREE_ONLINE_LOCALHOST: return qxBackup_OnlineGetLocalHostFileSystemDaoRoot();
    case model::ETREE_HOST: return qxBackup_GetHostFileSystemDaoRoot();
    case model::ETREE_DEVICE: return qxBackup_GetDeviceFileSystemDaoRoot();
    case model::ETREE_ONLINE: return qxBackup_GetOnlineFileSystemDaoRoot();
    default: return nullptr;
    }
}

// The targets of the options' current rule as the engine reads them: a
// "targets" element holding a deep copy of each, indented by 2, without
// declaration.
QString targetsDocument(const model::BackupOptionsModel& options)
{
    QDomDocument document;
    QDomElement targets = document.createElement(QStringLiteral("targets"));
    document.appendChild(targets);
    // The listed nodes still belong to the options' own document. Appending one directly would
    // move it out of its parent, so building a request would strip the options of their targets.
    // importNode with true copies each node with its whole subtree and leaves the original in
    // place.
    const QDomNodeList list = options.getTargets();
    for (int i = 0; i < list.count(); ++i)
        targets.appendChild(document.importNode(list.at(i), true));
    return document.toString(2);
}

// The child type of a file list: files (512) and folders (8).
const int kFileListChildType = model::TreeItem::ITEM_FILE + model::TreeItem::ITEM_FOLDER;

// A list element holding one element of the given name per text, in order.
QString listDocument(const QString& list, const QString& entry, const QStringList& texts, int indent)
{
    QDomDocument document;
    QDomElement root = document.createElement(list);
    document.appendChild(root);
    for (const QString& text : texts) {
        QDomElement element = document.createElement(entry);
        // A text node escapes markup when the document is written, so a text such as a&b comes out
        // as a&amp;b and cannot break the XML.
        element.appendChild(document.createTextNode(text));
        root.appendChild(element);
    }
    // An indent of -1 writes no line breaks or spaces at all. With list "items", entry "id" and
    // texts 5 and 7 the result is <items><id>5</id><id>7</id></items>. An empty list still gives
    // the root element alone.
    return document.toString(indent);
}

} // namespace

// The first argument is not used: the source alone picks the engine call. An empty result stands
// for an error answer, and refreshLocalHostDao tests for it before going on.
QString BackupActionController::getRootId(QString, int source)
{
    const QString answer = fromEngine(rootOfSource(source));
    // An error document names no DAO; it stays pending for the poller.
    return RequestResult::fromXml(answer).isError() ? QString() : answer;
}

// Fills a tree item in two engine requests: the first returns the ids of the children, the second
// turns that id document into item data, which the parser then hangs on the item. An error in
// either step leaves the item as it was.
void BackupActionController::getChildren(model::TreeItem* item, QString, int, QString id, int childType, int,
                                         int mode)
{
    if (id.isEmpty() || item == nullptr)
        return;
    QString children;
    {
        QMutexLocker lock(&engineMutex);
        // The request and the conversion of its answer both happen under the lock. The text made
        // by toEngine is a temporary that lives to the end of this statement, so its pointer is
        // valid for the call but must not be kept.
        children = fromEngine(qxBackup_GetChildren(toEngine(id).c_str(), 0));
    }
    if (RequestResult::fromXml(children).isError())
        return;
    QString items;
    {
        // The lock is taken afresh, so other threads can reach the engine between the two
        // requests. Nothing but the local copy in children is carried over.
        QMutexLocker lock(&engineMutex);
        items = fromEngine(qxBackup_ReadItems(toEngine(children).c_str(), 0));
    }
    if (RequestResult::fromXml(items).isError())
        return;
    // List mode needs exactly 512 + 8 = 520 and outranks mode. A childType of 520 with mode 1
    // gives listMode true and withFiles false; a childType of 8 with mode 1 gives listMode false
    // and withFiles true.
    const bool listMode = childType == kFileListChildType;
    const bool withFiles = !listMode && mode == 1;
    parser::GetChildrenParser::parseFS(item, items, listMode, withFiles);
}

// Expects the ids as the document that qxBackup_GetChildren returns, the same form getChildren
// passes on. The other two arguments are not used. An error comes back as an empty string.
QString BackupActionController::readItems(QString ids, int, QString)
{
    const QString answer = fromEngine(qxBackup_ReadItems(toEngine(ids).c_str(), 0));
    return RequestResult::fromXml(answer).isError() ? QString() : answer;
}

// Takes the same two steps as getChildren but returns a plain list and tells failure from
// emptiness: false means a request or a parse failed, true with an empty list means the folder has
// no children. Entries are added only after the last check, so on false the list is empty, never
// half filled.
bool BackupActionController::vaultChildren(const QString& folderId, QList<VaultChild>& children)
{
    children.clear();
    QString ids;
    {
        QMutexLocker lock(&engineMutex);
        ids = fromEngine(qxBackup_GetChildren(toEngine(folderId).c_str(), 0));
    }
    if (clearedError(ids))
        return false;
    QDomDocument idDocument;
    if (!idDocument.setContent(ids))
        return false;
    // An empty folder ends here as a success, without a second request for no ids.
    if (idDocument.documentElement().firstChildElement(QStringLiteral("id")).isNull())
        return true;
    QString items;
    {
        QMutexLocker lock(&engineMutex);
        items = fromEngine(qxBackup_ReadItems(toEngine(ids).c_str(), 0));
    }
    if (clearedError(items))
        return false;
    QDomDocument document;
    if (!document.setContent(items))
        return false;
    const QDomElement list = document.documentElement();
    // Each child element counts as an item, whatever its tag. The leaf flag is set only by the
    // exact text "true"; a missing leaf element or any other spelling gives false, and a missing
    // name gives an empty one.
    for (QDomElement item = list.firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
        children << VaultChild{item.firstChildElement(QStringLiteral("name")).text(),
                               item.firstChildElement(QStringLiteral("leaf")).text() == QLatin1String("true")};
    return true;
}

bool BackupActionController::readChildren(const QString& id, unsigned long itemsPerEvent)
{
    return !clearedError(fromEngine(qxBackup_ReadChildren(toEngine(id).c_str(), itemsPerEvent)));
}

QUrl BackupActionController::getUri(QString id, bool containingFolder, unsigned long source, bool keepFile)
{
    // Beyond limiting the sources served, this makes the narrowing cast below harmless and keeps
    // rootOfSource from reaching its null default.
    if (source != model::ETREE_LOCALHOST && source != model::ETREE_HOST && source != model::ETREE_DEVICE)
        return QUrl();
    const QString dao = fromEngine(rootOfSource(static_cast<int>(source)));
    const QString answer = fromEngine(qxBackup_GetDeviceUriFromItem(toEngine(id).c_str(), toEngine(dao).c_str()));
    if (clearedError(answer))
        return QUrl();
    QDomDocument document;
    document.setContent(answer);
    QString path = document.elementsByTagName(QStringLiteral("uri")).item(0).toElement().text();
    if (path.isEmpty())
        return QUrl();
    // keepFile wins over containingFolder. For C:/docs/a.txt, containingFolder alone gives
    // C:/docs, while both flags together leave the file's path.
    if (containingFolder && !keepFile)
        path = QFileInfo(path).absolutePath();
    // The test is made on the shortened path, so a file that is gone still yields its folder as
    // long as the folder exists.
    return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

bool BackupActionController::isFolderInTargets(QString, QString, QString)
{
    return true;
}

void BackupActionController::getUriInclusionState(QString, QString, QString) {}

bool BackupActionController::hasChidlrenIncluded(QString, QString, QString)
{
    return false;
}

void BackupActionController::excludeTargetFolder(QString, QString, QString, bool) {}

void BackupActionController::includeTargetFolder(QString, QString, QString, bool) {}

// The engine gets the current targets together with the uri, and its answer goes with the options
// to the parser. The tree item is not used. Null options end the call before the engine is asked.
void BackupActionController::excludeTargetFolder(model::TreeItem*, QSharedPointer<model::BackupOptionsModel> options,
                                                 QString uri)
{
    if (options.isNull())
        return;
    const QString answer = fromEngine(
        qxBackup_ExcludeTargetUri(toEngine(targetsDocument(*options)).c_str(), toEngine(uri).c_str()));
    parser::GetChildrenParser::parseIncludeExcludeTargetUriFS(options, answer);
}

// Follows the same path as excludeTargetFolder with only the engine call swapped, so a change to
// the request or to the handling of the answer belongs in both.
void BackupActionController::includeTargetFolder(model::TreeItem*, QSharedPointer<model::BackupOptionsModel> options,
                                                 QString uri)
{
    if (options.isNull())
        return;
    const QString answer = fromEngine(
        qxBackup_IncludeTargetUri(toEngine(targetsDocument(*options)).c_str(), toEngine(uri).c_str()));
    parser::GetChildrenParser::parseIncludeExcludeTargetUriFS(options, answer);
}

void BackupActionController::getUriInclusionState(model::TreeItem* item,
                                                  QSharedPointer<model::BackupOptionsModel> options, QString uris,
                                                  bool childrenMode, int firstRow)
{
    if (item == nullptr || options.isNull())
        return;
    // Held through the parsing, which calls nothing back.
    QMutexLocker lock(&engineMutex);
    const QString answer = fromEngine(
        qxBackup_GetUriInclusionState(toEngine(targetsDocument(*options)).c_str(), toEngine(uris).c_str()));
    if (!clearedError(answer))
        parser::GetChildrenParser::parseUriInclusionStateFS(item, answer, childrenMode, firstRow);
}

// Asks once for a whole group of items, where the overload above passes a single item, a mode and
// a first row to the parser. An empty group sends no request.
void BackupActionController::getUriInclusionState(const QList<model::TreeItem*>& items,
                                                  QSharedPointer<model::BackupOptionsModel> options,
                                                  const QString& uris)
{
    if (items.isEmpty() || options.isNull())
        return;
    // The lock lasts through the parsing here too. Code reached from the parser must not lock
    // engineMutex again, since a plain QMutex locked twice by one thread deadlocks.
    QMutexLocker lock(&engineMutex);
    const QString answer = fromEngine(
        qxBackup_GetUriInclusionState(toEngine(targetsDocument(*options)).c_str(), toEngine(uris).c_str()));
    if (!clearedError(answer))
        parser::GetChildrenParser::parseUriInclusionStateFS(items, answer);
}

bool BackupActionController::moveItems(const QString& destinationId, const QStringList& ids)
{
    const QString items = listDocument(QStringLiteral("items"), QStringLiteral("id"), ids, -1);
    return !clearedError(fromEngine(qxBackup_MoveItems(toEngine(items).c_str(), toEngine(destinationId).c_str())));
}

QString BackupActionController::renameItem(const QString& id, const QString& newName)
{
    const QString answer = fromEngine(qxBackup_RenameItem(toEngine(id).c_str(), toEngine(newName).c_str()));
    return clearedError(answer) ? QString() : answer;
}

bool BackupActionController::deleteItem(QString id)
{
    return !clearedError(fromEngine(qxBackup_DeleteItem(toEngine(id).c_str())));
}

bool BackupActionController::deleteFileOrFolder(QString path)
{
    return !clearedError(fromEngine(qxBackup_DeleteFileOrFolder(toEngine(path).c_str())));
}

// True covers two outcomes: the items were sent, or they came from the network and the user was
// told by signal. Only a refusal by the engine gives false.
bool BackupActionController::secureDropItems(const QString& destinationId, const QList<QUrl>& urls,
                                             const QStringList& storedNames)
{
    const DropOutcome outcome = dropLocalFiles(&qxBackup_SecureDroppedItems, destinationId, urls, storedNames);
    // The run is begun only for a request the engine accepted. syncStartModel was set by
    // dropLocalFiles just before, so this must come after that call.
    if (outcome == DropOutcome::Sent)
        parser::BackupStartEventParser::beginDropRun(syncStartModel);
    return outcome != DropOutcome::Refused;
}

// Shared by secureDropItems and uploadDroppedItems, which differ in the engine function passed as
// send. The three outcomes let each caller do its own follow-up only when something was really
// sent.
BackupActionController::DropOutcome BackupActionController::dropLocalFiles(DropExport send, const QString& destination,
                                                                           const QList<QUrl>& urls,
                                                                           const QStringList& storedNames)
{
    if (parser::BackupStartEventParser::droppedValues(urls).isEmpty()) {
        // Dropped from the network: the windows tell the user so.
        emit signal_networkDropped(QString(), 772, QString());
        return DropOutcome::FromNetwork;
    }
    // Up before the request: the first events may come at the next tick.
    const bool wasInProgress = syncInProgress;
    syncInProgress = true;
    syncStartModel = model::ModelLazyFactory::getSyncStartModel();
    const QString dropped = parser::BackupStartEventParser::serializeDroppedItems(urls, storedNames);
    if (!clearedError(fromEngine(send(toEngine(destination).c_str(), toEngine(dropped).c_str()))))
        return DropOutcome::Sent;
    // Left up, it would let backups the engine runs later feed the progress
    // model as if the program had started them.
    syncInProgress = wasInProgress;
    return DropOutcome::Refused;
}

void BackupActionController::stopDropping()
{
    clearedError(fromEngine(qxBackup_SecureStopDroppedItems()));
}

void BackupActionController::refreshLocalHostDao()
{
    // Each source is handled on its own, so a root that cannot be had, or a failed refresh, for
    // the first does not keep the second from being refreshed.
    for (int source : {model::ETREE_LOCALHOST, model::ETREE_ONLINE_LOCALHOST}) {
        const QString dao = getRootId(QString(), source);
        if (!dao.isEmpty())
            clearedError(fromEngine(qxBackup_RefreshLocalDao(toEngine(dao).c_str())));
    }
}

} // namespace core
} // namespace qx
