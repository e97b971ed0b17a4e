// The backup controller's item requests over the fake engine: which refused
// answers are cleared and which stay pending for the poller, the rows
// getChildren adds (and where it stops), getUri by source, the refresh of
// the computer's trees, and the vault's drops, moves and deletions.
#include "support/QxTest.h"
#include "support/BackupCalls.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/TreeItem.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::fake::Answer;
using qx::model::BackupOptionsModel;
using qx::model::TreeItem;

namespace {

// Must stay above the two texts built from it: namespace-scope objects of one source file are
// initialized in the order of their definition.
const std::wstring kDeclaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// An items answer of the engine's form: a folder with children and a file.
const std::wstring kItems = kDeclaration + L"<items>\n"
                                           L"    <item>\n"
                                           L"        <id>HPFS:/HOME/U/DOCS/</id>\n"
                                           L"        <name>Docs</name>\n"
                                           L"        <parent>HPFS:/HOME/U/</parent>\n"
                                           L"        <leaf>false</leaf>\n"
                                           L"        <uri>/home/u/Docs</uri>\n"
                                           L"        <isIncluded>1</isIncluded>\n"
                                           L"        <hasChildrenUriIncluded>0</hasChildrenUriIncluded>\n"
                                           L"        <hasChildrenUriExcluded>0</hasChildrenUriExcluded>\n"
                                           L"        <hasChildren>true</hasChildren>\n"
                                           L"    </item>\n"
                                           L"    <item>\n"
                                           L"        <id>HPFS:/HOME/U/A.TXT/</id>\n"
                                           L"        <name>a.txt</name>\n"
                                           L"        <parent>HPFS:/HOME/U/</parent>\n"
                                           L"        <leaf>true</leaf>\n"
                                           L"        <uri>/home/u/a.txt</uri>\n"
                                           L"        <size>10</size>\n"
                                           L"        <lastModification>20110315T142530</lastModification>\n"
                                           L"        <lastModificationUTC>20110315T132530</lastModificationUTC>\n"
                                           L"    </item>\n"
                                           L"</items>\n";

// Holds the same two ids as kItems, in the same order. getChildren takes this list from the engine
// and hands it to qxBackup_ReadItems, whose answer is kItems.
const std::wstring kChildren = kDeclaration + L"<children>\n    <id>HPFS:/HOME/U/DOCS/</id>\n"
                                              L"    <id>HPFS:/HOME/U/A.TXT/</id>\n</children>\n";

// The message is free text that a test can look for again in pending().
Answer refusal(const wchar_t* message)
{
    return Answer::error(L"1", L"FATAL", message);
}

// The error that is still waiting in the backup channel, or empty text if there is none.
QString pending()
{
    return qx::test::pendingBackupError();
}

// The backup channel's item calls (error reads left out).
QStringList itemCalls()
{
    // Reading the pending error is itself a call to the engine, so it is filtered out; otherwise
    // checks made with pending() would show up in the expected lists.
    return qx::test::backupCalls({"qxBackup_GetLastError"});
}

// Options whose current rule holds these targets ("-" first: excluded).
QSharedPointer<BackupOptionsModel> optionsWith(const QStringList& targets)
{
    const QSharedPointer<BackupOptionsModel> options(new BackupOptionsModel);
    // The rule is added and its location selected before setTargets, which fills the current rule.
    options->addSyncRule(QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument document;
    QDomElement list = document.createElement("targets");
    for (const QString& target : targets) {
        QDomElement element = document.createElement("target");
        // "-/home/u/Private" becomes a target with include="false" and the text "/home/u/Private";
        // the dash itself is cut off below. Targets without a dash get no attribute.
        if (target.startsWith('-'))
            element.setAttribute("include", "false");
        element.appendChild(document.createTextNode(target.mid(target.startsWith('-') ? 1 : 0)));
        list.appendChild(element);
    }
    options->setTargets(list.childNodes());
    return options;
}

// The reverse of optionsWith: it turns the rule's targets back into the same short texts, so that
// a test can compare them with what it put in.
QStringList targetsOf(const BackupOptionsModel& options)
{
    QStringList list;
    const QDomNodeList targets = options.getTargets();
    for (int i = 0; i < targets.count(); ++i) {
        const QDomElement target = targets.at(i).toElement();
        // A missing include attribute reads as empty text and so counts as included.
        list << (target.attribute("include") == "false" ? "-" : "") + target.text();
    }
    return list;
}

} // namespace

// Each test talks to a real controller over the fake engine and then checks three things: what the
// request answered, which calls reached the engine, and whether an error was left pending. A
// request without a scripted answer gets the fake's own default.
class ItemRequestsTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void refusalsAreClearedOrLeftPending_data();
    void refusalsAreClearedOrLeftPending();
    void rootIdsBySource();
    void getChildrenAddsTheRowsOfTheModes_data();
    void getChildrenAddsTheRowsOfTheModes();
    void getChildrenStopsAtTheFirstError();
    void getUriBySourceAndFolder();
    void refreshLocalHostDaoAsksBothComputersInOrder();
    void asynchronousReadsAndDeletionsAnswerWhetherTheEngineTookThem();
    void targetsGoToTheEngineAndComeBackIntoTheRule();
    void inclusionStatesOfTheRowsFromFirstRow();
    void dropsAnswerWhetherTheEngineTookThem_data();
    void dropsAnswerWhetherTheEngineTookThem();
    void dropsSendTheLocalFilesOnly();
    void moveItemsSendsItsIdList();

  private:
    QSharedPointer<BackupActionController> controller();
};

void ItemRequestsTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    edition::makeTest();
    // Comes last, so that calls made while the edition is set up do not appear in a test's list.
    qx::fake::clearCalls();
}

void ItemRequestsTest::cleanup()
{
    // Drops the controller together with its state, such as work in progress, before the next
    // test.
    ActionControllerLazyFactory::reset();
}

QSharedPointer<BackupActionController> ItemRequestsTest::controller()
{
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    // QVERIFY contains a plain return, which would not compile in a function that returns a value,
    // hence the lambda. A failure marks the test as failed but does not stop this function, so the
    // caller still gets the null pointer.
    [&] { QVERIFY(!c.isNull()); }();
    return c;
}

void ItemRequestsTest::refusalsAreClearedOrLeftPending_data()
{
    // The request, the export that refuses it, whether the error is still
    // pending afterwards, and what the request answered.
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("leftPending");
    QTest::addColumn<QString>("result");
    QTest::newRow("getRootId") << "getRootId" << "qxBackup_GetDeviceFileSystemDaoRoot" << true << "";
    // getChildren makes two calls to the engine. This row refuses the first and the next row
    // refuses the second, and neither may add a row.
    QTest::newRow("getChildren") << "getChildren" << "qxBackup_GetChildren" << true << "0 rows";
    QTest::newRow("getChildren, reading") << "getChildren" << "qxBackup_ReadItems" << true << "0 rows";
    QTest::newRow("readItems") << "readItems" << "qxBackup_ReadItems" << true << "";
    // For requests that answer yes or no, the refusal is already told by "false", and the error is
    // cleared.
    QTest::newRow("readChildren") << "readChildren" << "qxBackup_ReadChildren" << false << "false";
    QTest::newRow("getUri") << "getUri" << "qxBackup_GetDeviceUriFromItem" << false << "";
    QTest::newRow("renameItem") << "renameItem" << "qxBackup_RenameItem" << false << "";
    QTest::newRow("deleteItem") << "deleteItem" << "qxBackup_DeleteItem" << false << "false";
    QTest::newRow("deleteFileOrFolder") << "deleteFileOrFolder" << "qxBackup_DeleteFileOrFolder" << false
                                        << "false";
    QTest::newRow("stopDropping") << "stopDropping" << "qxBackup_SecureStopDroppedItems" << false << "";
    QTest::newRow("refreshLocalHostDao") << "refreshLocalHostDao" << "qxBackup_RefreshLocalDao" << false << "";
    // The result lists the rule's targets afterwards: a refused request must leave "/home/u" as it
    // was.
    QTest::newRow("excludeTargetFolder") << "excludeTargetFolder" << "qxBackup_ExcludeTargetUri" << true << "/home/u";
    QTest::newRow("includeTargetFolder") << "includeTargetFolder" << "qxBackup_IncludeTargetUri" << true << "/home/u";
    QTest::newRow("getUriInclusionState") << "getUriInclusionState" << "qxBackup_GetUriInclusionState" << false
                                          << "unchanged";
    QTest::newRow("moveItems") << "moveItems" << "qxBackup_MoveItems" << false << "false";
    // A refused drop must also not leave the controller marked as busy, which the second half of
    // this text checks.
    QTest::newRow("secureDropItems") << "secureDropItems" << "qxBackup_SecureDroppedItems" << false
                                     << "false, not in progress";
    QTest::newRow("uploadDroppedItems") << "uploadDroppedItems" << "qxBackup_uploadDroppedItems" << false
                                        << "false, not in progress";
}

void ItemRequestsTest::refusalsAreClearedOrLeftPending()
{
    QFETCH(QString, request);
    QFETCH(QString, function);
    QFETCH(bool, leftPending);
    QFETCH(QString, result);
    const QSharedPointer<BackupActionController> c = controller();
    // Good answers come first and the row's refusal replaces one of them, so this order matters.
    // In the row "getChildren, reading" the list of ids still arrives and the reading of the items
    // fails.
    qx::fake::setAnswer("qxBackup_GetChildren", kChildren);
    qx::fake::setAnswer("qxBackup_ReadItems", kItems);
    qx::fake::setAnswer(function.toStdString(), refusal(L"refused here"));
    TreeItem parent("parent", true);
    const QSharedPointer<BackupOptionsModel> options = optionsWith({"/home/u"});
    // The requests are bound to their names here, but just the one named by the row is run. The
    // lambdas hold references to the locals above and must not outlive this function.
    const QMap<QString, std::function<QString()>> requests = {
        {"excludeTargetFolder",
         [&] {
             c->excludeTargetFolder(&parent, options, "/home/u/x");
             return targetsOf(*options).join(',');
         }},
        {"includeTargetFolder",
         [&] {
             c->includeTargetFolder(&parent, options, "/home/u/x");
             return targetsOf(*options).join(',');
         }},
        {"getUriInclusionState",
         [&] {
             // A state is set beforehand so that a change can be noticed; the refused answer must
             // not overwrite it.
             parent.setChildrenIncluded(TreeItem::CHILDREN_MIXED);
             c->getUriInclusionState(&parent, options, "<uris><uri>/home/u</uri></uris>", false, 0);
             return QString(parent.hasChildrenIncluded() == TreeItem::CHILDREN_MIXED ? "unchanged" : "changed");
         }},
        {"getRootId", [&] { return c->getRootId(QString(), 3); }},
        {"moveItems", [&] { return QString(c->moveItems("SPFS:/B/", {"SPFS:/A.TXT/"}) ? "true" : "false"); }},
        {"secureDropItems",
         [&] {
             // The request is run in a statement of its own, so that the progress is read after it
             // has finished.
             const bool taken = c->secureDropItems("SPFS:/B/", {QUrl::fromLocalFile("/tmp/a.txt")});
             return QString(taken ? "true" : "false") + (c->isSyncInProgress() ? ", in progress" : ", not in progress");
         }},
        {"uploadDroppedItems",
         [&] {
             const bool taken = c->uploadDroppedItems("OSRFS:/B/", {QUrl::fromLocalFile("/tmp/a.txt")});
             return QString(taken ? "true" : "false") + (c->isSyncInProgress() ? ", in progress" : ", not in progress");
         }},
        {"getChildren",
         [&] {
             c->getChildren(&parent, QString(), 0, "HPFS:/HOME/U/", 0, 0, 1);
             return QString("%1 rows").arg(parent.rowCount());
         }},
        {"readItems", [&] { return c->readItems(QString::fromStdWString(kChildren), 0, QString()); }},
        {"readChildren", [&] { return QString(c->readChildren("HPFS:/HOME/U/", 20) ? "true" : "false"); }},
        {"getUri", [&] { return c->getUri("SPFS:/A.TXT/", false, 3, false).toString(); }},
        {"renameItem", [&] { return c->renameItem("SPFS:/A.TXT/", "b.txt"); }},
        {"deleteItem", [&] { return QString(c->deleteItem("SPFS:/A.TXT/") ? "true" : "false"); }},
        {"deleteFileOrFolder", [&] { return QString(c->deleteFileOrFolder("/tmp/x") ? "true" : "false"); }},
        {"stopDropping",
         [&] {
             c->stopDropping();
             return QString();
         }},
        {"refreshLocalHostDao",
         [&] {
             c->refreshLocalHostDao();
             return QString();
         }},
    };
    // value() answers an empty function for an unknown name, and calling that would throw, so a
    // misspelled row is caught here.
    QVERIFY(requests.contains(request));
    QCOMPARE(requests.value(request)(), result);
    // The two sides must differ: with leftPending true the text may not be empty, and with false
    // it has to be. On failure the pending error is printed.
    QVERIFY2(pending().isEmpty() != leftPending, qPrintable(pending()));
    // Makes sure that the pending error is the one this row caused.
    if (leftPending)
        QVERIFY(pending().contains("refused here"));
    // Shows that the request really reached the export that refuses it. The bracket ends the name,
    // so a longer name with the same beginning does not count.
    QVERIFY(itemCalls().join(' ').contains(function + "("));
}

void ItemRequestsTest::rootIdsBySource()
{
    const QSharedPointer<BackupActionController> c = controller();
    // The position in the list is the source number: 0 is LHOSTPFS and 4 is OSRFS. The first
    // argument has no influence on the answer.
    const QStringList expected = {"LHOSTPFS", "OLHOSTPFS", "HPFS", "SPFS", "OSRFS"};
    for (int source = 0; source < expected.size(); ++source)
        QCOMPARE(c->getRootId("ignored", source), expected.at(source));
    // The valid sources have called the engine, so their calls are dropped before checking that
    // the numbers outside 0 to 4 make none.
    qx::fake::clearCalls();
    QCOMPARE(c->getRootId(QString(), 5), QString());
    QCOMPARE(c->getRootId(QString(), -1), QString());
    QCOMPARE(itemCalls(), QStringList());
}

void ItemRequestsTest::getChildrenAddsTheRowsOfTheModes_data()
{
    QTest::addColumn<int>("childType");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");
    // A file list (files 512 + folders 8): both rows, no check box.
    QTest::newRow("file list") << 520 << 1 << QStringList({"Docs", "a.txt"});
    // In the row texts "[x]" marks a row with a check box, and the brackets hold the id of its
    // first child. Docs, whose item says hasChildren, gets a child with the id FOO; a.txt has
    // none.
    QTest::newRow("tree with files") << 0 << 1 << QStringList({"Docs[x](FOO)", "a.txt[x]"});
    // The leaf a.txt is left out although the engine's answer contains it, so the filtering
    // happens after the reading.
    QTest::newRow("folders only") << 0 << 0 << QStringList({"Docs[x](FOO)"});
    QTest::newRow("folders only, other mode") << 8 << 2 << QStringList({"Docs[x](FOO)"});
}

void ItemRequestsTest::getChildrenAddsTheRowsOfTheModes()
{
    QFETCH(int, childType);
    QFETCH(int, mode);
    QFETCH(QStringList, rows);
    const QSharedPointer<BackupActionController> c = controller();
    qx::fake::setAnswer("qxBackup_GetChildren", kChildren);
    qx::fake::setAnswer("qxBackup_ReadItems", kItems);
    TreeItem parent("parent", true);
    // "unused", 7 and 9 are values that can be recognized; none of them appears in the calls
    // expected at the end.
    c->getChildren(&parent, "unused", 7, "HPFS:/HOME/U/", childType, 9, mode);
    QStringList shown;
    for (int i = 0; i < parent.rowCount(); ++i) {
        // The cast relies on the added rows being TreeItem objects, as the static type of child()
        // does not tell.
        const TreeItem* row = static_cast<TreeItem*>(parent.child(i));
        QString text = row->data(Qt::DisplayRole).toString();
        // What counts is whether there is a check state, not which one: an unchecked box has a
        // valid value too, while a row without a box answers an invalid QVariant.
        if (row->data(Qt::CheckStateRole).isValid())
            text += "[x]";
        if (row->rowCount() > 0)
            text += "(" + static_cast<TreeItem*>(row->child(0))->getId() + ")";
        shown << text;
    }
    QCOMPARE(shown, rows);
    // The children list goes to the reading unchanged, read at once.
    QCOMPARE(itemCalls(), QStringList({"qxBackup_GetChildren(HPFS:/HOME/U/,0)",
                                       "qxBackup_ReadItems(" + QString::fromStdWString(kChildren) + ",0)"}));
}

void ItemRequestsTest::getChildrenStopsAtTheFirstError()
{
    const QSharedPointer<BackupActionController> c = controller();
    // The answer repeats the id it was asked for, so the error found below also proves which id
    // was sent.
    qx::fake::setAnswer("qxBackup_GetChildren", [](const qx::fake::Call& call) {
        return Answer::error(L"1", L"FATAL", L"Invalid Id: " + call.args.at(0));
    });
    TreeItem parent("parent", true);
    c->getChildren(&parent, QString(), 0, "NOPE:/X/", 0, 0, 1);
    QCOMPARE(parent.rowCount(), 0);
    // There is no qxBackup_ReadItems call, so the failed list was not passed on to the second
    // step.
    QCOMPARE(itemCalls(), QStringList({"qxBackup_GetChildren(NOPE:/X/,0)"}));
    QVERIFY(pending().contains("Invalid Id: NOPE:/X/"));

    // An empty id asks nothing.
    qx::fake::reset();
    // The reset has removed the refusing answer and the earlier calls, so the empty list below
    // belongs to this request alone.
    c->getChildren(&parent, QString(), 0, QString(), 0, 0, 1);
    QCOMPARE(itemCalls(), QStringList());
}

void ItemRequestsTest::getUriBySourceAndFolder()
{
    const QSharedPointer<BackupActionController> c = controller();
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.path() + "/a/b";
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + "/c.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QString stored = folder + "/c.txt";
    // The answer reads stored by reference at the time of each call, so changing the variable
    // later changes what the engine says without a new setAnswer. It refers to a local, so it must
    // not be called once this test has ended; init resets the fake before the next one.
    qx::fake::setAnswer("qxBackup_GetDeviceUriFromItem", [&stored](const qx::fake::Call&) {
        return Answer(L"<uri>" + stored.toStdWString() + L"</uri>\n");
    });

    // The DAO of each source that has items on disk.
    const struct {
        unsigned long source;
        const char* dao;
    } sources[] = {{0, "LHOSTPFS"}, {2, "HPFS"}, {3, "SPFS"}};
    for (const auto& s : sources) {
        qx::fake::clearCalls();
        QCOMPARE(c->getUri("X:/C.TXT/", false, s.source, false), QUrl::fromLocalFile(stored));
        // The last call is compared, so calls that come before it, such as one for the root id,
        // are not fixed by this test.
        QCOMPARE(itemCalls().last(), QString("qxBackup_GetDeviceUriFromItem(X:/C.TXT/,%1)").arg(s.dao));
    }
    // The online sources ask nothing.
    for (unsigned long source : {1ul, 4ul, 9ul}) {
        qx::fake::clearCalls();
        QCOMPARE(c->getUri("X:/C.TXT/", false, source, false), QUrl());
        QCOMPARE(itemCalls(), QStringList());
    }
    // The containing folder, unless the file itself is asked for.
    QCOMPARE(c->getUri("X:/C.TXT/", true, 3, false), QUrl::fromLocalFile(folder));
    QCOMPARE(c->getUri("X:/C.TXT/", true, 3, true), QUrl::fromLocalFile(stored));
    // A path where nothing lies, or no path at all.
    stored = root.path() + "/gone.txt";
    // The engine did name a path, but as nothing exists there the address stays empty.
    QCOMPARE(c->getUri("X:/GONE.TXT/", false, 3, false), QUrl());
    stored.clear();
    // An empty path must not be turned into a folder either, although the folder is asked for.
    QCOMPARE(c->getUri("X:/GONE.TXT/", true, 3, false), QUrl());
    // An empty address is an ordinary result here and leaves no error for the poller.
    QVERIFY(pending().isEmpty());
}

void ItemRequestsTest::refreshLocalHostDaoAsksBothComputersInOrder()
{
    const QSharedPointer<BackupActionController> c = controller();
    // The first refusal stops nothing.
    qx::fake::setAnswer("qxBackup_RefreshLocalDao", [](const qx::fake::Call& call) {
        return call.args.at(0) == L"LHOSTPFS" ? Answer::error(L"1", L"FATAL", L"[qxBackup_RefreshLocalDao] Cant ")
                                              : Answer(L"");
    });
    c->refreshLocalHostDao();
    // The clearing stands between the two refreshes, so the first error is gone before the second
    // computer is asked and cannot be taken for its own.
    QCOMPARE(itemCalls(),
             QStringList({"qxBackup_GetLocalHostFileSystemDaoRoot()", "qxBackup_RefreshLocalDao(LHOSTPFS)",
                          "qxBackup_ClearLastError()", "qxBackup_OnlineGetLocalHostFileSystemDaoRoot()",
                          "qxBackup_RefreshLocalDao(OLHOSTPFS)"}));
    QVERIFY(pending().isEmpty());
}

void ItemRequestsTest::asynchronousReadsAndDeletionsAnswerWhetherTheEngineTookThem()
{
    const QSharedPointer<BackupActionController> c = controller();
    // No answers are set, so the engine accepts these requests. "true" means that it took the
    // request, not that the work is done.
    QVERIFY(c->readChildren("SPFS:/VAULT/", 500));
    QVERIFY(c->deleteItem("SPFS:/VAULT/A.TXT/"));
    QVERIFY(c->deleteFileOrFolder("/tmp/qx-nothing"));
    // An empty answer from the engine is passed on as empty text; the scripted one below comes
    // back unchanged.
    QCOMPARE(c->renameItem("SPFS:/VAULT/A.TXT/", "b.txt"), QString());
    qx::fake::setAnswer("qxBackup_RenameItem", kItems);
    QCOMPARE(c->renameItem("SPFS:/VAULT/A.TXT/", "b.txt"), QString::fromStdWString(kItems));
    // Both renames are listed, as equal requests are sent again and not merged.
    QCOMPARE(itemCalls(), QStringList({"qxBackup_ReadChildren(SPFS:/VAULT/,500)",
                                       "qxBackup_DeleteItem(SPFS:/VAULT/A.TXT/)",
                                       "qxBackup_DeleteFileOrFolder(/tmp/qx-nothing)",
                                       "qxBackup_RenameItem(SPFS:/VAULT/A.TXT/,b.txt)",
                                       "qxBackup_RenameItem(SPFS:/VAULT/A.TXT/,b.txt)"}));
}

void ItemRequestsTest::targetsGoToTheEngineAndComeBackIntoTheRule()
{
    const QSharedPointer<BackupActionController> c = controller();
    // One included and one excluded target, so that both forms of the element appear in the text
    // sent below.
    const QSharedPointer<BackupOptionsModel> options = optionsWith({"/home/u", "-/home/u/Private"});
    // The answer replaces the rule's targets as a whole. The excluded Private is missing from it
    // and therefore disappears from the rule.
    qx::fake::setAnswer("qxBackup_IncludeTargetUri",
                        L"<targets>\n    <target>/home/u</target>\n</targets>\n");
    // The parent may be null for this request; the engine is asked and the rule is updated all the
    // same.
    c->includeTargetFolder(nullptr, options, "/home/u/Private");
    // The rule's targets, deep copies indented by two, no declaration.
    QCOMPARE(itemCalls(), QStringList({"qxBackup_IncludeTargetUri(<targets>\n"
                                       "  <target>/home/u</target>\n"
                                       "  <target include=\"false\">/home/u/Private</target>\n"
                                       "</targets>\n,/home/u/Private)"}));
    QCOMPARE(targetsOf(*options), QStringList({"/home/u"}));

    qx::fake::clearCalls();
    // This form has a declaration and a self-closed root, unlike the answer above. Both are read,
    // and this one empties the rule.
    qx::fake::setAnswer("qxBackup_ExcludeTargetUri", L"<?xml version=\"1.0\" ?>\n<targets />\n");
    c->excludeTargetFolder(nullptr, options, "/home/u");
    QCOMPARE(targetsOf(*options), QStringList());
    // A rule without targets sends an empty list.
    c->excludeTargetFolder(nullptr, options, "/home/v");
    // The rule was emptied by the previous step, so the list is sent as a single closed element
    // and not left out.
    QCOMPARE(itemCalls().last(), QString("qxBackup_ExcludeTargetUri(<targets/>\n,/home/v)"));
    // No options, no request.
    qx::fake::clearCalls();
    c->includeTargetFolder(nullptr, QSharedPointer<BackupOptionsModel>(), "/home/u");
    // Here the options exist, but the parent is null, the address list is empty and the rule has
    // no targets; the engine is not asked.
    c->getUriInclusionState(nullptr, options, "<uris/>", false, 0);
    QCOMPARE(itemCalls(), QStringList());
}

void ItemRequestsTest::inclusionStatesOfTheRowsFromFirstRow()
{
    const QSharedPointer<BackupActionController> c = controller();
    const QSharedPointer<BackupOptionsModel> options = optionsWith({"/home/u/b"});
    qx::fake::setAnswer("qxBackup_GetUriInclusionState",
                        L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<uris>\n"
                        L"    <uri included=\"false\" hasChildrenIncluded=\"false\" hasChildrenExcluded=\"false\">/home/u/a</uri>\n"
                        L"    <uri included=\"true\" hasChildrenIncluded=\"false\" hasChildrenExcluded=\"false\">/home/u/b</uri>\n"
                        L"</uris>\n");
    TreeItem parent("u", true);
    // Four rows start out in the same state, so a row that the request did not touch can be told
    // from one that it set.
    for (const char* name : {"x", "y", "a", "b"}) {
        TreeItem* row = new TreeItem(name, true);
        row->setIncluded(true);
        row->setChildrenIncluded(TreeItem::CHILDREN_MIXED);
        parent.appendChild(row);
    }
    const QString uris = "<uris><uri>/home/u/a</uri><uri>/home/u/b</uri></uris>";
    // The last argument is the first row: with 2 the two addresses belong to the third and fourth
    // rows, a and b.
    c->getUriInclusionState(&parent, options, uris, true, 2);
    QStringList states;
    for (int i = 0; i < parent.rowCount(); ++i) {
        const TreeItem* row = static_cast<TreeItem*>(parent.child(i));
        // The sign tells whether the row is included, and the digit is the numeric value of its
        // children state. An untouched row reads "+1", as it was set up.
        states << QString("%1%2").arg(row->isIncluded() ? "+" : "-").arg(int(row->hasChildrenIncluded()));
    }
    // x and y keep their "+1". Row a was reported with three times false and becomes "-0"; row b
    // is included with neither children flag set and becomes "+2".
    QCOMPARE(states, QStringList({"+1", "+1", "-0", "+2"}));
    QCOMPARE(itemCalls(), QStringList({"qxBackup_GetUriInclusionState(<targets>\n  <target>/home/u/b</target>\n"
                                       "</targets>\n," + uris + ")"}));
}

void ItemRequestsTest::dropsAnswerWhetherTheEngineTookThem_data()
{
    // The drop request, what the engine answers, the dropped addresses;
    // then the request's answer, whether work is in progress afterwards, and
    // how many "dropped from the network" signals came.
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("inProgress");
    QTest::addColumn<int>("fromNetwork");
    const QList<QUrl> local = {QUrl::fromLocalFile("/tmp/a.txt")};
    // Neither address is a local file, so there is nothing to send to the engine.
    const QList<QUrl> network = {QUrl("https://www.example.com/a.txt"), QUrl("smb://server/share/b.txt")};
    for (const char* request : {"qxBackup_SecureDroppedItems", "qxBackup_uploadDroppedItems"}) {
        // Cuts the nine characters of "qxBackup_", which leaves names such as "SecureDroppedItems,
        // refused" for the rows.
        const QString name = QString(request).mid(9);
        QTest::newRow(qPrintable(name + ", refused")) << request << true << local << false << false << 0;
        // The request answers true although no work begins; the user is told through the signal
        // instead.
        QTest::newRow(qPrintable(name + ", from the network")) << request << false << network << true << false << 1;
        // An empty drop takes the same way as one from the network, including the signal.
        QTest::newRow(qPrintable(name + ", nothing dropped")) << request << false << QList<QUrl>() << true << false
                                                              << 1;
        QTest::newRow(qPrintable(name + ", taken")) << request << false << local << true << true << 0;
    }
}

void ItemRequestsTest::dropsAnswerWhetherTheEngineTookThem()
{
    QFETCH(QString, request);
    QFETCH(bool, refused);
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, answer);
    QFETCH(bool, inProgress);
    QFETCH(int, fromNetwork);
    const QSharedPointer<BackupActionController> c = controller();
    // The spy has to be connected before the request, as it records just the signals sent from
    // then on.
    QSignalSpy network(c.data(), &BackupActionController::signal_networkDropped);
    if (refused)
        qx::fake::setAnswer(request.toStdString(), refusal(L"Bad Dao type"));
    // Tells the two requests apart by the name of the export: it is "upload" for the online vault
    // and "Secure" for the other.
    const bool online = request.contains("upload");
    QCOMPARE(online ? c->uploadDroppedItems("OSRFS:/B/", urls) : c->secureDropItems("SPFS:/B/", urls), answer);
    // Work counts as in progress only for a drop that the engine took with a local file in it.
    QCOMPARE(c->isSyncInProgress(), inProgress);
    QVERIFY(pending().isEmpty());
    QCOMPARE(network.count(), fromNetwork);
    if (fromNetwork > 0) {
        // The signal's three arguments are fixed here; the texts on both sides of the number are
        // empty.
        QCOMPARE(network.first(), QList<QVariant>({QString(), 772, QString()}));
        QCOMPARE(itemCalls(), QStringList());
    } else {
        // Takes the name in front of the bracket out of the first call. value(0) gives empty text
        // if there was no call, so the check fails in the normal way and does not run past the
        // list.
        QCOMPARE(itemCalls().value(0).section('(', 0, 0), request);
    }
}

void ItemRequestsTest::dropsSendTheLocalFilesOnly()
{
    const QSharedPointer<BackupActionController> c = controller();
    // The four addresses cover one case each. The folder loses its trailing slash, the web address
    // is left out, "<" in a name has to be escaped, and the root keeps its slash, since without it
    // the path would be empty.
    QVERIFY(c->secureDropItems("SPFS:/VAULT/",
                               {QUrl::fromLocalFile("/home/u/Café & Bar/"), QUrl("https://www.example.com/x.txt"),
                                QUrl::fromLocalFile("/home/u/a<b>.txt"), QUrl::fromLocalFile("/")}));
    // A name of byte 0xE9 (not UTF-8) goes as its file URL, which keeps it.
    QVERIFY(c->uploadDroppedItems("OSRFS:/Backup/", {QUrl::fromLocalFile("/home/u/日本.txt"),
                                                     QUrl::fromEncoded("file:///home/u/caf%E9.txt")}));
    // "&" and "<" are escaped while ">" stays as it is. Letters outside ASCII go as plain
    // characters and not as percent codes, except in the one name that cannot be written as text.
    QCOMPARE(itemCalls(), QStringList({"qxBackup_SecureDroppedItems(SPFS:/VAULT/,<dropped_uris>\n"
                                       " <uri>/home/u/Café &amp; Bar</uri>\n"
                                       " <uri>/home/u/a&lt;b>.txt</uri>\n"
                                       " <uri>/</uri>\n"
                                       "</dropped_uris>\n)",
                                       "qxBackup_uploadDroppedItems(OSRFS:/Backup/,<dropped_uris>\n"
                                       " <uri>/home/u/日本.txt</uri>\n"
                                       " <uri>file:///home/u/caf%E9.txt</uri>\n"
                                       "</dropped_uris>\n)"}));
}

void ItemRequestsTest::moveItemsSendsItsIdList()
{
    const QSharedPointer<BackupActionController> c = controller();
    // The target comes first here but last in the engine's call, where the list of ids is the
    // first argument.
    QVERIFY(c->moveItems("SPFS:/VAULT/B/", {"SPFS:/VAULT/A & B.TXT/", "SPFS:/VAULT/<C>/"}));
    // The ids are escaped like the dropped names, but this list is sent on one line, without the
    // line breaks and indents of the drop list.
    QCOMPARE(itemCalls(), QStringList({"qxBackup_MoveItems(<items><id>SPFS:/VAULT/A &amp; B.TXT/</id>"
                                       "<id>SPFS:/VAULT/&lt;C>/</id></items>,SPFS:/VAULT/B/)"}));
}

QX_TEST_CLASS(ItemRequestsTest)
#include "ItemRequestsTest.moc"
