// The backup source folder tree in the program's tree view, offscreen, over
// the fake engine (read events through the controller's poller): the model
// tester through initialisation and expansions, clicks on the three kinds of
// check box and on the placeholder, a folder read in two chunks, the walk
// toward the first target (case variants, a user's expansion meanwhile, a
// row opened before), refused reads, and a second initialisation while busy.
#include "support/QxTest.h"
#include "support/BackupCalls.h"
#include "support/EventFixtures.h"
#include "support/TreeClicks.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupOptionsModel.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "view/frame/TreeViewWidget.h"

#include <QAbstractItemModelTester>
#include <QDomDocument>
#include <QMap>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

using qx::core::BackupActionController;
using qx::model::BackupOptionsModel;
using qx::model::OptionFolderTreeModelBackup;
using qx::model::TreeItem;

namespace {

// The id that top-level read events carry as their parent and that the first read request names.
// It ends in a colon, while a folder's id ends in a slash.
const QString kTreeRoot = "LHOSTPFS:";

// A folder of the computer's tree: id "LHOSTPFS:<path>/", its URI the path.
QString treeFolder(const QString& path, bool hasChildren = true)
{
    // The last path section is the row's text, so "/home/u" shows as "u". A path ending in a slash
    // would give an empty name.
    const QString name = path.section('/', -1);
    // The values go in unescaped, so a path must hold no XML markup characters. All four are
    // filled in one arg() call, so a percent sign in a path is not taken for a placeholder.
    return QString("<item><id>LHOSTPFS:%1/</id><name>%2</name><leaf>false</leaf><uri>%3</uri>"
                   "<hasChildren>%4</hasChildren></item>")
        .arg(path, name, path, hasChildren ? "true" : "false");
}

QString treeId(const QString& path)
{
    // Must give the same id that treeFolder writes into an item, or the events for a folder would
    // not match its row: "/root/B" gives "LHOSTPFS:/root/B/".
    return "LHOSTPFS:" + path + "/";
}

QString treeEvent(const char* type, const QString& parent, const QString& items = QString())
{
    // A null string leaves the items element out, as begin and end events need. An empty but
    // non-null string, QString(""), still writes one, which is how a test lists a folder with no
    // children.
    const QString body = items.isNull() ? QString() : "<items>" + items + "</items>";
    return QString("<event type=\"%1\" parentId=\"%2\">%3</event>").arg(type, parent, body);
}

void deliverTree(const QStringList& events)
{
    // All events of one call arrive in a single batch. Calling twice is what splits a read into
    // chunks.
    qx::test::replay(*BackupActionController::getInstance(), {"<events>" + events.join("") + "</events>"});
}

// Plays a whole read, begin to end, in one batch. Tests that must act while a read is still open
// send its events through deliverTree instead.
void readTree(const QString& parent, const QString& items)
{
    deliverTree({treeEvent("read_item_begin", parent), treeEvent("read_item_info", parent, items),
                 treeEvent("read_item_end", parent)});
}

// Builds options with a single local file rule and at most one target. An empty target gives an
// empty list, so the model has no path to walk toward.
QSharedPointer<BackupOptionsModel> optionsTargeting(const QString& target)
{
    const QSharedPointer<BackupOptionsModel> options(new BackupOptionsModel);
    options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument document;
    QDomElement list = document.createElement("targets");
    if (!target.isEmpty()) {
        QDomElement element = document.createElement("target");
        element.appendChild(document.createTextNode(target));
        list.appendChild(element);
    }
    options->setTargets(list.childNodes());
    return options;
}

// The engine's inclusion answers by URI: "checked", "partial", or
// (anything else) unchecked.
QMap<QString, QString> g_inclusion;

// Reads the URIs from the request's second argument and answers each in the order asked. "checked"
// gives included without included children, "partial" gives both true, and a URI missing from the
// map gives both false.
qx::fake::Answer inclusionAnswer(const qx::fake::Call& call)
{
    QDomDocument request;
    request.setContent(QString::fromStdWString(call.args.at(1)));
    QString answer = "<uris>";
    const QDomNodeList uris = request.documentElement().childNodes();
    for (int i = 0; i < uris.count(); ++i) {
        const QString uri = uris.at(i).toElement().text();
        // value() returns an empty string for an unknown URI and adds nothing to the map, so tests
        // only enter the folders whose state matters.
        const QString state = g_inclusion.value(uri);
        answer += QString("<uri included=\"%1\" hasChildrenIncluded=\"%2\" hasChildrenExcluded=\"false\">%3</uri>")
                      .arg(state == "unchecked" || state.isEmpty() ? "false" : "true",
                           state == "partial" ? "true" : "false", uri.toHtmlEscaped());
    }
    return qx::fake::Answer((answer + "</uris>").toStdWString());
}

// The backup channel's calls, inclusion requests shown by their URIs.
QStringList treeCalls()
{
    // Keeps the order in which the calls were made and drops every call not named below, so tests
    // can compare the whole list without caring about the rest of the engine traffic.
    QStringList lines;
    for (const qx::fake::Call& call : qx::fake::calls()) {
        const QString name = QString::fromStdString(call.name);
        if (name == "qxBackup_GetUriInclusionState") {
            QDomDocument request;
            request.setContent(QString::fromStdWString(call.args.at(1)));
            QStringList uris;
            const QDomNodeList nodes = request.documentElement().childNodes();
            for (int i = 0; i < nodes.count(); ++i)
                uris << nodes.at(i).toElement().text();
            // An empty URI, as sent for a placeholder row, stays visible as a trailing comma:
            // "/home/u" and "" become "inclusion(/home/u,)".
            lines << "inclusion(" + uris.join(',') + ")";
        } else if (name == "qxBackup_ReadChildren") {
            // A read is shown by the folder id in its first argument, whereas the include and
            // exclude calls below carry the URI in their second.
            lines << "read(" + QString::fromStdWString(call.args.at(0)) + ")";
        } else if (name == "qxBackup_IncludeTargetUri" || name == "qxBackup_ExcludeTargetUri") {
            lines << (name.contains("Include") ? "include(" : "exclude(") + QString::fromStdWString(call.args.at(1)) +
                         ")";
        }
    }
    return lines;
}

// Finds a direct child by its exact text, case included, so "c" and "C" are different rows. With
// no match it returns an invalid index, which means the top level when passed on as a parent.
QModelIndex treeRow(const OptionFolderTreeModelBackup& tree, const QString& name,
                    const QModelIndex& parent = QModelIndex())
{
    for (int row = 0; row < tree.rowCount(parent); ++row)
        if (tree.index(row, 0, parent).data().toString() == name)
            return tree.index(row, 0, parent);
    return QModelIndex();
}

// Lists one level in row order. A placeholder counts as a row, so its text shows up here while a
// folder is unread.
QStringList treeNames(const OptionFolderTreeModelBackup& tree, const QModelIndex& parent = QModelIndex())
{
    QStringList names;
    for (int row = 0; row < tree.rowCount(parent); ++row)
        names << tree.index(row, 0, parent).data().toString();
    return names;
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each data row of
// checkBoxClicks, so every case has its own engine state, tree and view. A test makes its tree,
// starts InitAllFolderDisplay, plays the engine's read events by hand and then checks the rows,
// the signals and the recorded calls.
class OptionFolderTreeModelBackupTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void underTheModelTesterInATreeView();
    void checkBoxClicks_data();
    void checkBoxClicks();
    void thePlaceholdersBoxDoesNothing();
    void oneFolderInTwoChunks();
    void theWalkFollowsTheFirstTargetWithCaseVariants();
    void aUserExpansionDuringTheWalkDoesNotMoveIt();
    void aRowOpenedBeforeTheWalkCameBy();
    void withoutATargetTheFirstRowOpens();
    void aRefusedReadDuringInitialisation();
    void aSecondInitialisationWhileBusyDoesNothing();
    void eventsOfOtherReadsAreIgnored();

  private:
    QSharedPointer<OptionFolderTreeModelBackup> makeTree(const QString& target);
    // The view of the current test's tree. makeTree replaces it and cleanup destroys it.
    QScopedPointer<qx::view::TreeViewWidget> m_view;
};

void OptionFolderTreeModelBackupTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    edition::makeTest();
    // A failed check in init makes Qt Test skip the test function, so no test goes on without a
    // controller.
    QVERIFY(!BackupActionController::getInstance().isNull());
    // The map is global to the file, so states set by one test would otherwise reach the next.
    g_inclusion.clear();
    qx::fake::setAnswer("qxBackup_GetUriInclusionState", &inclusionAnswer);
    qx::fake::setAnswer("qxBackup_IncludeTargetUri", qx::fake::Answer(L"<targets><target>/in</target></targets>"));
    qx::fake::setAnswer("qxBackup_ExcludeTargetUri", qx::fake::Answer(L"<targets><target>/out</target></targets>"));
}

void OptionFolderTreeModelBackupTest::cleanup()
{
    // The view goes before the controllers, the reverse of the order in which init and makeTree
    // set them up.
    m_view.reset();
    qx::core::ActionControllerLazyFactory::reset();
}

QSharedPointer<OptionFolderTreeModelBackup> OptionFolderTreeModelBackupTest::makeTree(const QString& target)
{
    const QSharedPointer<OptionFolderTreeModelBackup> tree(new OptionFolderTreeModelBackup(
        qx::model::ETREE_LOCALHOST, optionsTargeting(target), "Folders", true, false));
    m_view.reset(new qx::view::TreeViewWidget(tree));
    tree->setParentWidget(m_view.data());
    // The view gets a size and is shown because the tests click at positions inside it, which
    // needs laid-out rows.
    m_view->resize(400, 400);
    m_view->show();
    // Calls made while the model and view were built are dropped, so the counts in the tests start
    // with InitAllFolderDisplay.
    qx::fake::clearCalls();
    return tree;
}

void OptionFolderTreeModelBackupTest::underTheModelTesterInATreeView()
{
    const auto tree = makeTree("");
    // Attached before the first initialisation, so it also watches the placeholder come and go. In
    // QtTest mode a broken model rule fails the running test.
    QAbstractItemModelTester tester(tree.data(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    tree->InitAllFolderDisplay(false);
    QCOMPARE(treeNames(*tree), QStringList({"T(QT_SYNC_IHM_PLEASE_WAIT_GENERAL)"}));
    // This batch has no end event, so the read stays open. The next batch adds the third row and
    // closes it, and the rows of both must remain.
    deliverTree({treeEvent("read_item_begin", kTreeRoot),
                 treeEvent("read_item_info", kTreeRoot, treeFolder("/home") + treeFolder("/srv"))});
    deliverTree({treeEvent("read_item_info", kTreeRoot, treeFolder("/tmp", false)), treeEvent("read_item_end", kTreeRoot)});
    QCOMPARE(treeNames(*tree), QStringList({"home", "srv", "tmp"}));
    QCOMPARE(tree->headerData(0, Qt::Horizontal).toString(), QString("Folders"));
    m_view->expand(treeRow(*tree, "home"));
    readTree(treeId("/home"), treeFolder("/home/u") + treeFolder("/home/v", false));
    QCOMPARE(treeNames(*tree, treeRow(*tree, "home")), QStringList({"u", "v"}));
    // A new initialisation only takes effect on a tree that is not busy, so this is checked before
    // starting again.
    QVERIFY(!tree->isBusy());
    tree->InitAllFolderDisplay(false);
    // The second listing holds only /home. Seeing "srv" or "tmp" afterwards would mean rows of the
    // first run had survived.
    readTree(kTreeRoot, treeFolder("/home"));
    QCOMPARE(treeNames(*tree), QStringList({"home"}));
}

void OptionFolderTreeModelBackupTest::checkBoxClicks_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("request");
    QTest::newRow("checked") << "checked" << "exclude(/srv)";
    // A partly checked folder is treated like a checked one: the click excludes it.
    QTest::newRow("partial") << "partial" << "exclude(/srv)";
    QTest::newRow("unchecked") << "unchecked" << "include(/srv)";
}

void OptionFolderTreeModelBackupTest::checkBoxClicks()
{
    QFETCH(QString, state);
    QFETCH(QString, request);
    // Set before the rows are read, because the model asks for their inclusion state as they
    // arrive.
    g_inclusion["/srv"] = state;
    const auto tree = makeTree("");
    tree->InitAllFolderDisplay(false);
    readTree(kTreeRoot, treeFolder("/home") + treeFolder("/srv"));
    m_view->expand(treeRow(*tree, "home"));
    readTree(treeId("/home"), treeFolder("/home/u"));
    const QModelIndex srv = treeRow(*tree, "srv");
    const int shown = state == "checked" ? Qt::Checked : state == "partial" ? Qt::PartiallyChecked : Qt::Unchecked;
    QCOMPARE(srv.data(Qt::CheckStateRole).toInt(), shown);
    QSignalSpy checked(tree.data(), &OptionFolderTreeModelBackup::signal_folderChecked);
    // Forgets the reads and inclusion requests of the setup, so the list below holds only what the
    // click causes.
    qx::fake::clearCalls();
    qx::test::clickCheckBox(*m_view, srv);
    // Then one request per level of loaded folders, the deepest first; the
    // placeholders (under /home/u and /srv) go with their folders' level.
    QCOMPARE(treeCalls(), QStringList({request, "inclusion(/home/u,)", "inclusion(/home,/srv,)"}));
    QCOMPARE(checked.count(), 1);
    QCOMPARE(qx::test::pendingBackupError(), QString());
}

void OptionFolderTreeModelBackupTest::thePlaceholdersBoxDoesNothing()
{
    const auto tree = makeTree("");
    tree->InitAllFolderDisplay(false);
    readTree(kTreeRoot, treeFolder("/home"));
    const QModelIndex home = treeRow(*tree, "home");
    // The read this starts is never answered, which keeps the placeholder in place for the rest of
    // the test.
    m_view->expand(home);
    const QModelIndex placeholder = tree->index(0, 0, home);
    QCOMPARE(placeholder.data().toString(), QString("T(QT_SYNC_IHM_PLEASE_WAIT_GENERAL)"));
    // An invalid value for this role means the row has no check box at all, which differs from an
    // unchecked one.
    QVERIFY(!placeholder.data(Qt::CheckStateRole).isValid());
    QSignalSpy checked(tree.data(), &OptionFolderTreeModelBackup::signal_folderChecked);
    QSignalSpy selected(tree.data(), &OptionFolderTreeModelBackup::signal_itemSelected);
    qx::fake::clearCalls();
    qx::test::clickCheckBox(*m_view, placeholder);
    // The click may stop in the view, so the model is also asked directly to change the state and
    // must ignore it too.
    tree->setData(placeholder, Qt::Checked, Qt::CheckStateRole);
    QCOMPARE(treeCalls(), QStringList());
    QCOMPARE(checked.count(), 0);
    QCOMPARE(selected.count(), 0);
    // A real row's click selects it.
    emit m_view->clicked(home);
    // Also shows that the spy does catch selections, so the zero above comes from the placeholder
    // and not from a signal that never fires.
    QCOMPARE(selected.count(), 1);
}

void OptionFolderTreeModelBackupTest::oneFolderInTwoChunks()
{
    g_inclusion["/c"] = "checked";
    g_inclusion["/d"] = "partial";
    const auto tree = makeTree("");
    tree->InitAllFolderDisplay(false);
    // Created after the initialisation has started, so it counts only the removals caused by the
    // read events.
    QSignalSpy removed(tree.data(), &QAbstractItemModel::rowsRemoved);
    deliverTree({treeEvent("read_item_begin", kTreeRoot),
                 treeEvent("read_item_info", kTreeRoot, treeFolder("/a") + treeFolder("/b"))});
    deliverTree({treeEvent("read_item_info", kTreeRoot, treeFolder("/c") + treeFolder("/d")),
                 treeEvent("read_item_end", kTreeRoot)});
    QCOMPARE(treeNames(*tree), QStringList({"a", "b", "c", "d"}));
    // The placeholder went once; the second chunk's answer fell on its rows.
    QCOMPARE(removed.count(), 1);
    // Each chunk asks only about its own rows: two requests of two URIs, not a second one
    // repeating /a and /b.
    QCOMPARE(treeCalls(), QStringList({"read(LHOSTPFS:)", "inclusion(/a,/b)", "inclusion(/c,/d)"}));
    // The second answer must start at row 2. Applied from row 0 it would have checked "a" and made
    // "b" partial, leaving "c" and "d" unchecked.
    QCOMPARE(treeRow(*tree, "b").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(treeRow(*tree, "c").data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(treeRow(*tree, "d").data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
}

void OptionFolderTreeModelBackupTest::theWalkFollowsTheFirstTargetWithCaseVariants()
{
    const auto tree = makeTree("/a/b/c");
    // The signal has two overloads, one with the item reached and one without arguments, so the
    // spy has to name the one it wants.
    QSignalSpy done(tree.data(), qOverload<TreeItem*>(&OptionFolderTreeModelBackup::signal_treeInitialized));
    tree->InitAllFolderDisplay(true);
    QVERIFY(tree->isBusy());
    // The first top row stands for "a" whatever its name.
    readTree(kTreeRoot, treeFolder("/root") + treeFolder("/other"));
    // The walk's next request may come only once the event loop runs, so the count is awaited: the
    // root's read, then that of /root.
    QTRY_COMPARE(treeCalls().filter("read(").size(), 2);
    // Only a case variant of "b" exists; "c" exists exactly beside "C".
    readTree(treeId("/root"), treeFolder("/root/x") + treeFolder("/root/B"));
    QTRY_COMPARE(treeCalls().filter("read(").size(), 3);
    // "C" comes first and "c2" merely begins alike. The exact "c" is last, so taking the first
    // match regardless of case would open the wrong folder.
    readTree(treeId("/root/B"), treeFolder("/root/B/C") + treeFolder("/root/B/c2") + treeFolder("/root/B/c"));
    QTRY_COMPARE(treeCalls().filter("read(").size(), 4);
    QCOMPARE(treeCalls().filter("read("), QStringList({"read(LHOSTPFS:)", "read(" + treeId("/root") + ")",
                                                      "read(" + treeId("/root/B") + ")",
                                                      "read(" + treeId("/root/B/c") + ")"}));
    // The last folder of the target has been asked for but not read, and the walk is not finished
    // until that read ends.
    QCOMPARE(done.count(), 0);
    readTree(treeId("/root/B/c"), treeFolder("/root/B/c/deeper"));
    QTRY_COMPARE(done.count(), 1);
    // The item handed over is the folder matching the target's last part, under its real path. Its
    // child "deeper" is not opened.
    QCOMPARE(done.first().at(0).value<TreeItem*>()->getUri(), QString("/root/B/c"));
    QVERIFY(!tree->isBusy());
    // The view shows the way opened.
    const QModelIndex root = treeRow(*tree, "root");
    const QModelIndex b = treeRow(*tree, "B", root);
    QVERIFY(m_view->isExpanded(root));
    QVERIFY(m_view->isExpanded(b));
    QVERIFY(m_view->isExpanded(treeRow(*tree, "c", b)));
    // The case variant passed over must stay closed, not just go unread.
    QVERIFY(!m_view->isExpanded(treeRow(*tree, "C", b)));
}

void OptionFolderTreeModelBackupTest::aUserExpansionDuringTheWalkDoesNotMoveIt()
{
    const auto tree = makeTree("/a/b");
    QSignalSpy done(tree.data(), qOverload<TreeItem*>(&OptionFolderTreeModelBackup::signal_treeInitialized));
    tree->InitAllFolderDisplay(true);
    readTree(kTreeRoot, treeFolder("/root") + treeFolder("/mine"));
    QTRY_COMPARE(treeCalls().filter("read(").size(), 2);
    // The user opens another folder, whose read ends first: it holds a "b".
    m_view->expand(treeRow(*tree, "mine"));
    // If any finished read moved the walk on, it would find "b" here and ask for /mine/b instead
    // of waiting for /root.
    readTree(treeId("/mine"), treeFolder("/mine/b"));
    // Gives a wrongly queued step the chance to run, so that the unchanged list below means
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(treeCalls().filter("read("), QStringList({"read(LHOSTPFS:)", "read(" + treeId("/root") + ")",
                                                      "read(" + treeId("/mine") + ")"}));
    QCOMPARE(done.count(), 0);
    QVERIFY(tree->isBusy());
    // The walk's own read moves it on.
    readTree(treeId("/root"), treeFolder("/root/b"));
    // Four reads by now: the root, /root, the user's /mine and the walk's /root/b.
    QTRY_COMPARE(treeCalls().filter("read(").size(), 4);
    QCOMPARE(treeCalls().filter("read(").last(), "read(" + treeId("/root/b") + ")");
    // The target folder is listed as empty, and the end of its read still completes the walk.
    readTree(treeId("/root/b"), QString(""));
    QTRY_COMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).value<TreeItem*>()->getUri(), QString("/root/b"));
}

void OptionFolderTreeModelBackupTest::aRowOpenedBeforeTheWalkCameBy()
{
    const auto tree = makeTree("/a/b/c");
    QSignalSpy done(tree.data(), qOverload<TreeItem*>(&OptionFolderTreeModelBackup::signal_treeInitialized));
    tree->InitAllFolderDisplay(true);
    readTree(kTreeRoot, treeFolder("/root"));
    QTRY_COMPARE(treeCalls().filter("read(").size(), 2);
    // The walk's read of /root has not ended; the user opens the folder
    // the walk will want next as soon as it shows up.
    deliverTree({treeEvent("read_item_begin", treeId("/root")),
                 treeEvent("read_item_info", treeId("/root"), treeFolder("/root/b"))});
    // This sends the third read, for /root/b, on the user's behalf while the read of /root is
    // still open.
    m_view->expand(treeRow(*tree, "b", treeRow(*tree, "root")));
    readTree(treeId("/root/b"), treeFolder("/root/b/c"));
    // Only now may the walk go on from /root, and it finds "b" already loaded.
    deliverTree({treeEvent("read_item_end", treeId("/root"))});
    // /root/b is read already: the walk goes past it without waiting.
    QTRY_COMPARE(treeCalls().filter("read(").size(), 4);
    QCOMPARE(treeCalls().filter("read(").last(), "read(" + treeId("/root/b/c") + ")");
    readTree(treeId("/root/b/c"), QString(""));
    QTRY_COMPARE(done.count(), 1);
}

void OptionFolderTreeModelBackupTest::withoutATargetTheFirstRowOpens()
{
    const auto tree = makeTree("");
    QSignalSpy done(tree.data(), qOverload<TreeItem*>(&OptionFolderTreeModelBackup::signal_treeInitialized));
    QSignalSpy plain(tree.data(), qOverload<>(&OptionFolderTreeModelBackup::signal_treeInitialized));
    tree->InitAllFolderDisplay(true);
    readTree(kTreeRoot, treeFolder("/first") + treeFolder("/second"));
    QTRY_COMPARE(treeCalls().filter("read(").size(), 2);
    readTree(treeId("/first"), treeFolder("/first/x"));
    QTRY_COMPARE(done.count(), 1);
    // Reaching a folder is reported through the overload with an item only. The one without
    // arguments fires in the refused read test, where there is no row to report.
    QCOMPARE(plain.count(), 0);
    // Still the root and /first: neither /second nor the child /first/x is read.
    QCOMPARE(treeCalls().filter("read(").size(), 2);
}

void OptionFolderTreeModelBackupTest::aRefusedReadDuringInitialisation()
{
    // Must be in place before the initialisation, which sends the root's read at once.
    qx::fake::setAnswer("qxBackup_ReadChildren", qx::fake::Answer::error(L"1", L"ERROR", L"not started"));
    const auto tree = makeTree("/a/b");
    QSignalSpy plain(tree.data(), qOverload<>(&OptionFolderTreeModelBackup::signal_treeInitialized));
    tree->InitAllFolderDisplay(true);
    // Ended at once: no rows, the placeholder gone, the tree free again.
    QCOMPARE(plain.count(), 1);
    QCOMPARE(tree->rowCount(), 0);
    QVERIFY(!tree->isBusy());
    QCOMPARE(qx::test::pendingBackupError(), QString());
    // With reads accepted again, a new initialisation must send its request, which shows that the
    // refusal did not leave the tree stuck as busy.
    qx::fake::setAnswer("qxBackup_ReadChildren", qx::fake::Answer(L""));
    qx::fake::clearCalls();
    tree->InitAllFolderDisplay(false);
    QCOMPARE(treeCalls(), QStringList({"read(LHOSTPFS:)"}));
}

void OptionFolderTreeModelBackupTest::aSecondInitialisationWhileBusyDoesNothing()
{
    const auto tree = makeTree("");
    tree->InitAllFolderDisplay(false);
    deliverTree({treeEvent("read_item_begin", kTreeRoot), treeEvent("read_item_info", kTreeRoot, treeFolder("/a"))});
    // Falls between the rows and the end event. Starting over here would send a second root read
    // or lose the row "a" already received.
    tree->InitAllFolderDisplay(false);
    deliverTree({treeEvent("read_item_end", kTreeRoot)});
    QCOMPARE(treeNames(*tree), QStringList({"a"}));
    QCOMPARE(treeCalls().filter("read("), QStringList({"read(LHOSTPFS:)"}));
}

void OptionFolderTreeModelBackupTest::eventsOfOtherReadsAreIgnored()
{
    const auto tree = makeTree("");
    tree->InitAllFolderDisplay(false);
    readTree(kTreeRoot, treeFolder("/a"));
    // /a was never expanded, so the tree did not ask for this read and the folder must keep its
    // placeholder.
    readTree(treeId("/a"), treeFolder("/a/x"));
    // A read under another root id. Its "z" must not appear among the top rows.
    readTree("SPFS:", treeFolder("/z"));
    QCOMPARE(treeNames(*tree), QStringList({"a"}));
    QCOMPARE(treeNames(*tree, treeRow(*tree, "a")), QStringList({"T(QT_SYNC_IHM_PLEASE_WAIT_GENERAL)"}));
}

QX_TEST_CLASS(OptionFolderTreeModelBackupTest)

#include "OptionFolderTreeModelBackupTest.moc"
