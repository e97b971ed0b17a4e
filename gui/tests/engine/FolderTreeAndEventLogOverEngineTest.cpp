// ctest-label: engine
// The backup source folder tree and the event log over the real libqxBackup,
// in this run's fresh HOME: a backup of a small source gives the local log
// its lines (begin, each item, complete) and, with ORBELI_BENCHMARK=1, its
// duration in the benchmark log; the computer's tree (source 0) opens along
// the rule's first target, a folder is checked, the profile is saved and
// read back, and the folder shows checked in a tree initialised again; a
// tree with partly checked folders refreshed after a click shows what one
// request per row shows.
#include "support/QxTest.h"
#include "engine/EngineTestSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"
#include "core/PrivateTempFolder.h"
#include "model/BackupOptionsModel.h"
#include "model/BackupProfileModel.h"
#include "model/EventLoggerModel.h"
#include "model/ModelLazyFactory.h"
#include "model/OptionFolderTreeModelBackup.h"
#include "parser/ProfileParser.h"
#include "view/frame/TreeViewWidget.h"

#include <QDir>
#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

#include <qxBackup.h>

using qx::core::BackupActionController;
using qx::core::fromEngine;
using qx::model::EventLoggerItemModel;
using qx::model::OptionFolderTreeModelBackup;
using qx::model::TreeItem;

namespace {

// Event kinds noted since the last clear. A test clears the list before it starts an engine action
// and then waits for the kind that ends it, so an earlier event of the same kind cannot end the
// wait too soon. It stands at file scope because the watcher is a plain function with no test
// object to write into.
QList<int> s_treeKinds;

void recordTreeKind(const QDomElement&, qx::core::lastRequestType_t kind)
{
    s_treeKinds << kind;
}

// Looks only at the rows the model holds now, by the text of column 0. Without a match the index
// is invalid, and its data reads as 0, which equals Qt::Unchecked, so a caller that expects an
// unchecked row must test isValid() first.
QModelIndex childRowNamed(const QAbstractItemModel& model, const QModelIndex& parent, const QString& name)
{
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (model.index(row, 0, parent).data().toString() == name)
            return model.index(row, 0, parent);
    return QModelIndex();
}

// Opens a tree over the options along their first target; the last folder
// read, or null when it did not end within 30 s.
TreeItem* openAlongTheTarget(OptionFolderTreeModelBackup& tree)
{
    // The spy is in place before the tree starts to load, so a signal sent during the call itself
    // is counted too.
    QSignalSpy done(&tree, qOverload<TreeItem*>(&OptionFolderTreeModelBackup::signal_treeInitialized));
    tree.InitAllFolderDisplay(true);
    if (!QTest::qWaitFor([&done] { return !done.isEmpty(); }, 30000))
        return nullptr;
    return done.first().at(0).value<TreeItem*>();
}

// Every loaded row below parent as "uri=check state/included/children
// state", parents before their rows.
void describeLoadedRows(const QStandardItem* parent, QStringList& rows)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        const TreeItem* item = dynamic_cast<const TreeItem*>(parent->child(row, 0));
        // The first row that is no TreeItem ends this level, and the rows after it are not
        // described.
        if (item == nullptr)
            break;
        // Check states are Qt's numbers: 0 unchecked, 1 partly checked, 2 checked. A folder /s/x
        // that is checked, included and has children state 2 gives "/s/x=2/1/2".
        rows << QString("%1=%2/%3/%4")
                    .arg(item->getUri())
                    .arg(item->data(Qt::CheckStateRole).toInt())
                    .arg(item->isIncluded())
                    .arg(int(item->hasChildrenIncluded()));
        // Going down right after the parent's own line fixes the order, so two walks over the same
        // loaded rows can be compared line by line.
        describeLoadedRows(item, rows);
    }
}

// The refresh as one request per loaded row, children before parents.
void refreshRowByRow(BackupActionController& c, const QSharedPointer<qx::model::BackupOptionsModel>& options,
                     QStandardItem* parent)
{
    for (int row = 0; row < parent->rowCount(); ++row) {
        TreeItem* item = dynamic_cast<TreeItem*>(parent->child(row, 0));
        if (item == nullptr)
            break;
        // Same end of level as in describeLoadedRows, so both walks visit the same rows.
        refreshRowByRow(c, options, item);
        // The document holds the row's own uri and the flag is false, so the answer goes to the
        // row itself and not to the rows below it.
        c.getUriInclusionState(item, options, OptionFolderTreeModelBackup::urisDocument({item->getUri()}), false,
                               0);
    }
}

} // namespace

// Qt Test runs the slots in the order declared, and they share one engine, the profile "trees" and
// the source folder. The backup test has to come before the refresh test, which writes more files
// under the source and would add items to the exact list the backup test expects.
class FolderTreeAndEventLogOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void aBackupGivesItsLocalLinesAndDuration();
    void aCheckedFolderIsKeptByTheProfile();
    void theRefreshByLevelShowsWhatOneRequestPerRowShowed();

  private:
    QSharedPointer<BackupActionController> c_;
    QString source_;
};

void FolderTreeAndEventLogOverEngineTest::initTestCase()
{
    qx::core::ActionControllerLazyFactory::reset();
    qx::core::InstallPathSingleton::resetForTesting();
    edition::makeTest();
    // Set before the engine starts, so that no event the tests wait for is missed.
    BackupActionController::watchDispatchForTesting(&recordTreeKind);
    const QString data = QDir::homePath() + "/device";
    source_ = QDir::homePath() + "/source";
    QVERIFY(QDir().mkpath(data));
    // One file at the top and one in each of two folders: the backup should name three files and
    // two folders, five items in all.
    QVERIFY(qx::test::writeFile(source_ + "/a.txt", "a"));
    QVERIFY(qx::test::writeFile(source_ + "/kept/b.txt", "b"));
    QVERIFY(qx::test::writeFile(source_ + "/other/c.txt", "c"));
    // The data folder lies beside the source and not in it, so the backup does not take in its own
    // files.
    qx::core::InstallPathSingleton::setInstallPath(data, false);
    c_ = BackupActionController::getInstance();
    QVERIFY(!c_.isNull());
    QVERIFY(qx::test::startEngine(*c_));
    // The two calls report success differently: creating a profile answers "SUCCESS", making it
    // current answers an empty text.
    QCOMPARE(fromEngine(qxBackup_CreateProfile(L"trees", L"", nullptr)), QString("SUCCESS"));
    s_treeKinds.clear();
    QCOMPARE(fromEngine(qxBackup_SetCurrentProfile(L"trees", L"")), QString());
    // The call above only starts the loading; the profile is ready for the tests once this event
    // has come.
    QTRY_VERIFY_WITH_TIMEOUT(s_treeKinds.contains(qx::core::REQ_PROFILE_LOADED), 20000);
}

void FolderTreeAndEventLogOverEngineTest::cleanupTestCase()
{
    // A failed check leaves the backup test before its own unset, so the variable is removed here
    // as well.
    qunsetenv("ORBELI_BENCHMARK");
    qx::test::endEngine(c_);
}

void FolderTreeAndEventLogOverEngineTest::aBackupGivesItsLocalLinesAndDuration()
{
    qputenv("ORBELI_BENCHMARK", "1");
    const QString benchmark = qx::core::PrivateTempFolder::path() + "/orbeliBenchmark.txt";
    // A duration line found later can then only come from this backup.
    QFile::remove(benchmark);
    const auto local = qx::model::ModelLazyFactory::getLocalEventLoggerModel();
    // The model comes from the shared factory and may hold lines from the start-up, which would
    // break the check on the first message.
    local->clear();
    QVERIFY(qx::test::backUpOnly(source_));
    s_treeKinds.clear();
    QCOMPARE(fromEngine(qxBackup_StartSync(L"sync")), QString());
    QTRY_VERIFY_WITH_TIMEOUT(s_treeKinds.contains(qx::core::REQ_SYNC_END), 60000);
    qunsetenv("ORBELI_BENCHMARK");

    QStringList messages, data;
    // Row 0 holds the newest line, so the walk from the last row gives the messages in the order
    // they happened, with the begin line first.
    for (int row = local->rowCount() - 1; row >= 0; --row) {
        const auto line = local->getAt(row);
        QCOMPARE(line->getType(), EventLoggerItemModel::LOCAL_TYPE);
        QCOMPARE(line->getLevel(), EventLoggerItemModel::INFO_LEVEL);
        messages << line->message();
        data << line->data();
    }
    const QString backedUp = qx::core::AppActionController::translate("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_ITEM");
    // Guards first() and last() below, which must not be called on an empty list.
    QVERIFY2(messages.size() >= 2, qPrintable(messages.join('\n')));
    QCOMPARE(messages.first(),
             qx::core::AppActionController::translate("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_PRESYNC_BEGIN"));
    QCOMPARE(messages.last(), qx::core::AppActionController::translate("QT_BACKUP_BCKP_EVENTLOGGER_MESSAGE_SYNC_END"));
    QStringList items;
    // Skips the begin and end lines: with 7 messages, i runs from 1 to 5 and collects the five
    // items.
    for (int i = 1; i < messages.size() - 1; ++i) {
        QCOMPARE(messages.at(i), backedUp);
        items << data.at(i);
    }
    // Sorted because the order in which the engine handles the items is not part of what is
    // tested.
    items.sort();
    // The rule's own folder was there already: no line of its own.
    QCOMPARE(items, QStringList({source_ + "/a.txt", source_ + "/kept", source_ + "/kept/b.txt",
                                 source_ + "/other", source_ + "/other/c.txt"}));
    QFile log(benchmark);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The pattern is tied to the end of the file. The number of seconds is left open, since it
    // changes from run to run.
    QVERIFY2(QRegularExpression("\t\tBackup ended in \\d+ seconds\n$").match(QString::fromUtf8(log.readAll())).hasMatch(),
             "no duration line");
}

void FolderTreeAndEventLogOverEngineTest::aCheckedFolderIsKeptByTheProfile()
{
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    QVERIFY(c_->readProfile("trees", *profile, true));
    const auto options = profile->getOptionModel();
    options->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument document;
    // The path is escaped so that a home folder with a character such as & still gives valid XML.
    QVERIFY(document.setContent("<targets><target>" + (source_ + "/kept").toHtmlEscaped() + "</target></targets>"));
    options->setTargets(document.documentElement().childNodes());

    const QSharedPointer<OptionFolderTreeModelBackup> tree(
        new OptionFolderTreeModelBackup(qx::model::ETREE_LOCALHOST, options, "Folders", true, false));
    // Declared after the tree, so at the end of the test the view is destroyed while its model
    // still exists.
    qx::view::TreeViewWidget view(tree);
    tree->setParentWidget(&view);
    view.show();
    TreeItem* reached = openAlongTheTarget(*tree);
    QVERIFY(reached != nullptr);
    QCOMPARE(reached->getUri(), source_ + "/kept");
    // "other" is a sibling of the folder reached, and its row was loaded when the tree listed
    // their common parent on the way down.
    const QModelIndex other = childRowNamed(*tree, tree->indexFromItem(reached).parent(), "other");
    QVERIFY(other.isValid());
    QCOMPARE(other.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(tree->indexFromItem(reached).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    // The user checks "other": the engine adds it to the rule's targets.
    QVERIFY(tree->setData(other, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(other.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // One target before the click, "kept", and two after it. The count is read with no wait, so
    // setData must have finished the engine's work when it returns.
    QCOMPARE(options->getTargets().count(), 2);
    c_->saveOptions(profile, false);
    QCOMPARE(qxBackup_IsErrorSet(), 0);

    // Read back (the open profile as the engine now holds it) into a new
    // profile model: a new tree shows the folder checked.
    qx::model::BackupProfileModel stored;
    QDomDocument held;
    QVERIFY(held.setContent(fromEngine(qxBackup_ReadProfile(nullptr))));
    qx::parser::ProfileParser::load(held.firstChildElement("profile"), stored, true);
    stored.getOptionModel()->selectSyncRuleLocation(qx::model::LOCAL);
    QStringList targets;
    for (int i = 0; i < stored.getOptionModel()->getTargets().count(); ++i)
        targets << stored.getOptionModel()->getTargets().at(i).toElement().text();
    QVERIFY2(targets.contains(source_ + "/other"), qPrintable(targets.join(',')));
    const QSharedPointer<OptionFolderTreeModelBackup> again(new OptionFolderTreeModelBackup(
        qx::model::ETREE_LOCALHOST, stored.getOptionModel(), "Folders", true, false));
    TreeItem* reachedAgain = openAlongTheTarget(*again);
    QVERIFY(reachedAgain != nullptr);
    // Whichever stored target the tree opened along, "kept" or "other", its parent is the source
    // folder, so the lookup holds for both. A missing row would read as unchecked and fail the
    // next check.
    const QModelIndex otherAgain = childRowNamed(*again, again->indexFromItem(reachedAgain).parent(), "other");
    QCOMPARE(otherAgain.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

// A tree opened three levels deep under rules that leave folders partly
// checked: after a click, every loaded row shows what asking the engine row
// by row shows.
void FolderTreeAndEventLogOverEngineTest::theRefreshByLevelShowsWhatOneRequestPerRowShowed()
{
    const QString deep = source_ + "/deep";
    for (const char* file : {"a/x/1.txt", "a/y/2.txt", "a/z/3.txt", "b/4.txt", "c/5.txt"})
        QVERIFY(qx::test::writeFile(deep + "/" + file, "x"));
    QVERIFY(qx::test::writeFile(source_ + "/other/sub/6.txt", "x"));
    // The computer's tree listed the source before: it reads it again.
    c_->refreshLocalHostDao();
    const QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    QVERIFY(c_->readProfile("trees", *profile, true));
    const auto options = profile->getOptionModel();
    options->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument document;
    // An empty list drops the targets saved by the test before, so the three calls below start
    // from nothing.
    QVERIFY(document.setContent(QString("<targets/>")));
    options->setTargets(document.documentElement().childNodes());
    // Included first, so that it is the first target, the one the tree opens along. No tree exists
    // yet, hence no row to pass.
    c_->includeTargetFolder(nullptr, options, deep);
    c_->excludeTargetFolder(nullptr, options, deep + "/a/y");
    c_->includeTargetFolder(nullptr, options, source_ + "/other/sub");
    // The exclusion counts as a target of its own: deep, deep/a/y and other/sub make three.
    QCOMPARE(options->getTargets().count(), 3);

    const QSharedPointer<OptionFolderTreeModelBackup> tree(
        new OptionFolderTreeModelBackup(qx::model::ETREE_LOCALHOST, options, "Folders", true, false));
    qx::view::TreeViewWidget view(tree);
    tree->setParentWidget(&view);
    view.show();
    TreeItem* reached = openAlongTheTarget(*tree);
    QVERIFY(reached != nullptr);
    QCOMPARE(reached->getUri(), deep);
    const QModelIndex source = tree->indexFromItem(reached).parent();
    // Expands a folder and waits until its rows are read. An invalid index never yields an item,
    // so a folder that was not found ends as false after 30 s, which is why the calls below do not
    // test their indexes.
    const auto open = [&](const QModelIndex& folder) {
        view.expand(folder);
        return QTest::qWaitFor(
            [&] {
                const TreeItem* item = dynamic_cast<const TreeItem*>(tree->itemFromIndex(folder));
                return item != nullptr && item->isPopulated();
            },
            30000);
    };
    const QModelIndex a = childRowNamed(*tree, tree->indexFromItem(reached), "a");
    QVERIFY(open(a));
    QVERIFY(open(childRowNamed(*tree, a, "x")));
    QVERIFY(open(childRowNamed(*tree, source, "other")));
    const QModelIndex b = childRowNamed(*tree, tree->indexFromItem(reached), "b");
    QCOMPARE(b.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Partly checked because a/y is excluded while a/x and a/z stay in.
    QCOMPARE(a.data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));

    // The user takes b out of the backup.
    QVERIFY(tree->setData(b, Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    QStringList byLevel;
    // Taken before refreshRowByRow, which writes its answers into these same rows.
    describeLoadedRows(tree->invisibleRootItem(), byLevel);
    QVERIFY2(byLevel.contains(deep + "/b=0/0/0"), qPrintable(byLevel.join('\n')));
    // Included itself, but only partly checked, since b and a/y are out.
    QVERIFY2(byLevel.contains(deep + "=1/1/1"), qPrintable(byLevel.join('\n')));
    // The reverse case: not included itself, yet partly checked because its subfolder sub is a
    // target.
    QVERIFY2(byLevel.contains(source_ + "/other=1/0/1"), qPrintable(byLevel.join('\n')));
    QVERIFY2(byLevel.contains(deep + "/a/y=0/0/0"), qPrintable(byLevel.join('\n')));
    QVERIFY2(byLevel.contains(deep + "/a/x=2/1/2"), qPrintable(byLevel.join('\n')));
    refreshRowByRow(*c_, options, tree->invisibleRootItem());
    QStringList byRow;
    describeLoadedRows(tree->invisibleRootItem(), byRow);
    // Compares every loaded row, including those the five checks above do not name.
    QCOMPARE(byLevel, byRow);
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

QX_TEST_CLASS(FolderTreeAndEventLogOverEngineTest)
#include "FolderTreeAndEventLogOverEngineTest.moc"
