// ctest-label: engine
// The backup controller's item requests over the real libqxBackup, in this
// run's fresh HOME: a profile backs up a small tree (source/a.txt and a
// folder of 45 files); then the trees' roots, the children of that folder
// read in batches and at once, a subfolder excluded and included again, and
// the device path of a backed-up file; a drop into a folder that is no
// vault's, and an upload without online login.
#include "support/QxTest.h"
#include "engine/EngineTestSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"
#include "model/BackupOptionsModel.h"
#include "model/TreeItem.h"
#include "parser/GetChildrenParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <qxBackup.h>

using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::fromEngine;
using qx::core::InstallPathSingleton;
using qx::test::readFile;
using qx::test::writeFile;
using qx::core::lastRequestType_t;
using qx::model::TreeItem;

namespace {

QList<int> s_itemKinds;

void recordItemKind(const QDomElement&, lastRequestType_t kind)
{
    s_itemKinds << kind;
}

// The row of `parent` with that name, or null.
TreeItem* rowNamed(const TreeItem& parent, const QString& name)
{
    for (int i = 0; i < parent.rowCount(); ++i) {
        TreeItem* row = static_cast<TreeItem*>(parent.child(i));
        if (row->getName() == name)
            return row;
    }
    return nullptr;
}

} // namespace

class ItemRequestsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void theTreesRootsAreTheEnginesDaos();
    void aFolderIsReadInBatchesAndAtOnce();
    void aBackedUpFileNamesItsCopy();
    void excludingThenIncludingASubfolderChangesItsState();
    void dropsTheEngineRefusesOrCannotRun();

  private:
    QSharedPointer<BackupActionController> c_;
    QString source_;
    // The computer's ids (the backup's mirror them) of the source folder,
    // the folder of 45 files and a.txt.
    QString sourceId_, manyId_, fileId_;
};

void ItemRequestsOverEngineTest::initTestCase()
{
    ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    edition::makeTest();
    BackupActionController::watchDispatchForTesting(&recordItemKind);
    const QString data = QDir::homePath() + "/device";
    source_ = QDir::homePath() + "/source";
    QVERIFY(QDir().mkpath(data));
    QVERIFY(writeFile(source_ + "/a.txt", "the first letter"));
    for (int i = 0; i < 45; ++i)
        QVERIFY(writeFile(QString("%1/many/file %2.txt").arg(source_).arg(i, 2, 10, QChar('0')), "x"));
    InstallPathSingleton::setInstallPath(data, false);
    c_ = BackupActionController::getInstance();
    QVERIFY(!c_.isNull());
    QVERIFY(qx::test::startEngine(*c_));

    // A profile whose rule backs up the source, backed up once.
    QCOMPARE(fromEngine(qxBackup_CreateProfile(L"items", L"", nullptr)), QString("SUCCESS"));
    s_itemKinds.clear();
    QCOMPARE(fromEngine(qxBackup_SetCurrentProfile(L"items", L"")), QString());
    QTRY_VERIFY_WITH_TIMEOUT(s_itemKinds.contains(qx::core::REQ_PROFILE_LOADED), 20000);
    QVERIFY(qx::test::backUpOnly(source_));
    s_itemKinds.clear();
    QCOMPARE(fromEngine(qxBackup_StartSync(L"sync")), QString());
    QTRY_VERIFY_WITH_TIMEOUT(s_itemKinds.contains(qx::core::REQ_SYNC_END), 60000);

    // The computer's tree holds the rule's target at its top.
    TreeItem root("HPFS:", false);
    c_->getChildren(&root, QString(), 0, "HPFS:", 0, 0, 1);
    QCOMPARE(root.rowCount(), 1);
    TreeItem* top = static_cast<TreeItem*>(root.child(0));
    QCOMPARE(top->getUri(), source_);
    sourceId_ = top->getId();
    TreeItem children("source", false);
    c_->getChildren(&children, QString(), 0, sourceId_, 0, 0, 1);
    QVERIFY(rowNamed(children, "many") && rowNamed(children, "a.txt"));
    manyId_ = rowNamed(children, "many")->getId();
    fileId_ = rowNamed(children, "a.txt")->getId();
    QVERIFY(fileId_.startsWith("HPFS:"));
}

void ItemRequestsOverEngineTest::cleanupTestCase()
{
    qx::test::endEngine(c_);
}

void ItemRequestsOverEngineTest::theTreesRootsAreTheEnginesDaos()
{
    QCOMPARE(c_->getRootId(QString(), qx::model::ETREE_HOST), QString("HPFS"));
    QCOMPARE(c_->getRootId(QString(), qx::model::ETREE_LOCALHOST), QString("LHOSTPFS"));
    QCOMPARE(c_->getRootId(QString(), qx::model::ETREE_DEVICE), QString("SPFS"));
    QCOMPARE(c_->getRootId(QString(), 5), QString());
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void ItemRequestsOverEngineTest::aFolderIsReadInBatchesAndAtOnce()
{
    QSignalSpy begins(c_.data(), &BackupActionController::signal_readChildrenBegin);
    QSignalSpy batches(c_.data(), &BackupActionController::signal_readChildrenInfo);
    QSignalSpy ends(c_.data(), &BackupActionController::signal_readChildrenEnd);
    QVERIFY(c_->readChildren(manyId_, 20));
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 30000);
    QCOMPARE(begins.count(), 1);
    QCOMPARE(ends.at(0).at(0).value<QDomElement>().attribute("parentId"), manyId_);

    QList<int> sizes;
    QStringList batched;
    for (const QList<QVariant>& batch : batches) {
        const QDomElement event = batch.at(0).value<QDomElement>();
        QCOMPARE(event.attribute("parentId"), manyId_);
        const QList<TreeItem*> items = qx::parser::GetChildrenParser::parseReadChildren(event, true, false);
        sizes << items.size();
        for (TreeItem* item : items) {
            batched << item->getName();
            delete item;
        }
    }
    QCOMPARE(sizes, QList<int>({20, 20, 5}));

    // Read at once: the same items.
    TreeItem folder("many", false);
    c_->getChildren(&folder, QString(), 0, manyId_, 520, 0, 0);
    QStringList atOnce;
    for (int i = 0; i < folder.rowCount(); ++i)
        atOnce << static_cast<TreeItem*>(folder.child(i))->getName();
    QCOMPARE(atOnce.size(), 45);
    batched.sort();
    atOnce.sort();
    QCOMPARE(atOnce, batched);
    QCOMPARE(atOnce.first(), QString("file 00.txt"));

    // A folder the engine does not know: refused, nothing left pending.
    QVERIFY(!c_->readChildren("NOPE:/NOTHING/", 20));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void ItemRequestsOverEngineTest::aBackedUpFileNamesItsCopy()
{
    // The backup's id of a file is the computer's, under the backup's DAO.
    const QString backedUp = c_->getRootId(QString(), qx::model::ETREE_DEVICE) + fileId_.mid(fileId_.indexOf(':'));
    const QUrl copy = c_->getUri(backedUp, false, qx::model::ETREE_DEVICE, false);
    QVERIFY2(copy.isLocalFile(), qPrintable(copy.toString()));
    QVERIFY(copy.toLocalFile().startsWith(QDir::homePath() + "/device/"));
    QVERIFY(copy.toLocalFile().endsWith(source_ + "/a.txt"));
    QCOMPARE(readFile(copy.toLocalFile()), QByteArray("the first letter"));
    QCOMPARE(c_->getUri(backedUp, true, qx::model::ETREE_DEVICE, false),
             QUrl::fromLocalFile(QFileInfo(copy.toLocalFile()).absolutePath()));
    // The computer's item is the source file itself.
    QCOMPARE(c_->getUri(fileId_, false, qx::model::ETREE_HOST, false), QUrl::fromLocalFile(source_ + "/a.txt"));
    // An id the backup does not hold: no address, nothing pending.
    QCOMPARE(c_->getUri("SPFS:/NO/SUCH/FILE/", false, qx::model::ETREE_DEVICE, false), QUrl());
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void ItemRequestsOverEngineTest::excludingThenIncludingASubfolderChangesItsState()
{
    using qx::model::BackupOptionsModel;
    const QSharedPointer<BackupOptionsModel> options(new BackupOptionsModel);
    options->addSyncRule(
        QSharedPointer<qx::model::SyncRule>(new qx::model::SyncRule(qx::model::LOCAL, qx::model::FILE)));
    options->selectSyncRuleLocation(qx::model::LOCAL);
    QDomDocument document;
    QVERIFY(document.setContent("<targets><target>" + source_.toHtmlEscaped() + "</target></targets>"));
    options->setTargets(document.documentElement().childNodes());

    // The source folder itself, then its two children (a.txt, many).
    TreeItem top("source", true);
    TreeItem children("source", true);
    c_->getChildren(&children, QString(), 0, sourceId_, 0, 0, 1);
    QCOMPARE(children.rowCount(), 2);
    QString uris = "<uris>";
    for (int i = 0; i < children.rowCount(); ++i)
        uris += "<uri>" + static_cast<TreeItem*>(children.child(i))->getUri().toHtmlEscaped() + "</uri>";
    uris += "</uris>";
    const QString topUri = "<uris><uri>" + source_.toHtmlEscaped() + "</uri></uris>";
    TreeItem* many = rowNamed(children, "many");
    const auto states = [&] {
        c_->getUriInclusionState(&top, options, topUri, false, 0);
        c_->getUriInclusionState(&children, options, uris, true, 0);
        return QString("source %1%2, many %3%4")
            .arg(top.isIncluded() ? "+" : "-")
            .arg(int(top.hasChildrenIncluded()))
            .arg(many->isIncluded() ? "+" : "-")
            .arg(int(many->hasChildrenIncluded()));
    };
    QCOMPARE(states(), QString("source +2, many +2"));

    c_->excludeTargetFolder(many, options, many->getUri());
    QCOMPARE(options->getTargets().count(), 2);
    QCOMPARE(states(), QString("source +1, many -0"));

    c_->includeTargetFolder(many, options, many->getUri());
    QCOMPARE(options->getTargets().count(), 1);
    QCOMPARE(states(), QString("source +2, many +2"));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
}

void ItemRequestsOverEngineTest::dropsTheEngineRefusesOrCannotRun()
{
    const QList<QUrl> files = {QUrl::fromLocalFile(source_ + "/a.txt")};
    QVERIFY(!c_->secureDropItems("NOPE:/VAULT/", files));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    QVERIFY(!c_->isSyncInProgress());

    // The engine takes an upload without online login, then ends it with an
    // "exception" event.
    s_itemKinds.clear();
    QVERIFY(c_->uploadDroppedItems("OSRFS:/Backup/", files));
    QCOMPARE(qxBackup_IsErrorSet(), 0);
    QVERIFY(c_->isSyncInProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!c_->isSyncInProgress(), 30000);
    QVERIFY(!s_itemKinds.contains(qx::core::REQ_ONLINE_DROP_BEGIN));
}

QX_TEST_CLASS(ItemRequestsOverEngineTest)
#include "ItemRequestsOverEngineTest.moc"
