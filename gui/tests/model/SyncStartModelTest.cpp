// The progress model, the mail-program restore model, the option-change flag
// and their factory getters.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupMailerRestoreProgressModel.h"
#include "model/ModelLazyFactory.h"
#include "model/NeedSyncModel.h"
#include "model/SyncLogModel.h"
#include "model/SyncMailOptionsModel.h"
#include "model/SyncStartModel.h"
#include "parser/BackupStartEventParser.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

using qx::model::ModelLazyFactory;
using qx::model::SSEP_syncType_t;
using qx::model::SyncedItem;
using qx::model::SyncStartModel;

namespace {

// Builds a log item whose type and code are the same number. The tests read only the type back
// through the model, and 0 stands for an item without an error.
SyncedItem item(const QString& name, int errorType)
{
    SyncedItem result;
    result.setName(name);
    result.setErrorType(errorType);
    result.setErrorCode(errorType);
    return result;
}

// The model's signals as text, in order.
class Signals {
  public:
    // Each lambda has context_ as its receiver, so the connections end when this recorder is
    // destroyed, even if the model lives on. Model and recorder share a thread, so the slots run
    // inside the emit and the lines keep the order of the signals.
    explicit Signals(SyncStartModel* m)
    {
        // The kind is written as its enum number: 1 for SSEP_MAILER, 2 for SSEP_FAVORITES and 4
        // for SSEP_FILES. A maximum of 12 for files thus reads "max(12,4)".
        QObject::connect(m, &SyncStartModel::signal_syncMaxItemSetted, &context_,
                         [this](int n, SSEP_syncType_t k) { add(QString("max(%1,%2)").arg(n).arg(int(k))); });
        QObject::connect(m, &SyncStartModel::signal_syncStarted, &context_,
                         [this](int k) { add(QString("started(%1)").arg(k)); });
        QObject::connect(m, &SyncStartModel::signal_restoreStarted, &context_,
                         [this](int n) { add(QString("restoreStarted(%1)").arg(n)); });
        QObject::connect(m, &SyncStartModel::signal_syncProgressed, &context_,
                         [this](int n, SSEP_syncType_t k) { add(QString("progressed(%1,%2)").arg(n).arg(int(k))); });
        QObject::connect(m, &SyncStartModel::signal_syncEnded, &context_, [this](QString s, int e, QString c) {
            add(QString("ended(%1,%2,%3)").arg(s).arg(e).arg(c));
        });
        QObject::connect(m, &SyncStartModel::signal_preSyncEnded, &context_, [this] { add("preSyncEnded()"); });
        QObject::connect(m, &SyncStartModel::signal_itemAdded, &context_, [this] { add("itemAdded()"); });
        // A bool given to arg() is formatted as a number, so the text holds 1 or 0 rather than
        // true or false.
        QObject::connect(m, &SyncStartModel::signal_mailerBackupStatus, &context_,
                         [this](bool ok) { add(QString("mailerStatus(%1)").arg(ok)); });
    }
    // Hands over the recorded lines and empties the list, so a later comparison sees just the
    // signals sent since this call.
    QStringList take()
    {
        const QStringList result = lines_;
        lines_.clear();
        return result;
    }

  private:
    void add(const QString& line) { lines_ << line; }
    QObject context_;
    QStringList lines_;
};

} // namespace

// Drives the models directly and compares the signals they send, as text, with the expected
// sequence. The edition, the factory's models and the parser's counter are shared by the whole
// process, so init() puts them back before each test function and each data row.
class SyncStartModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void kindsCountApart();
    void maximumRestartsTheCountInProductLineTwoOnly_data();
    void maximumRestartsTheCountInProductLineTwoOnly();
    void endReportsErrorBitsAndFullDiskCount_data();
    void endReportsErrorBitsAndFullDiskCount();
    void startClearsTheErrorsRestoreAndEndDoNot();
    void itemsGoToTheLog();
    void mailProgramBackupStatus();
    void kindIsARegisteredType();
    void mailRestoreProgress();
    void needSyncOnceRaised();
    void factoryGettersKeepOneInstance();
};

void SyncStartModelTest::init()
{
    qx::fake::reset();
    edition::makeTest();
    ModelLazyFactory::release();
    // The count of full-disk items is static in the parser. Without this reset, the rows of the
    // end test would add to one another and its check for exactly 2 would fail from the second row
    // on.
    qx::parser::BackupStartEventParser::resetForTesting();
}

// Drops the factory's models once a test is over, so their contents do not reach the next one.
void SyncStartModelTest::cleanup()
{
    ModelLazyFactory::release();
}

// setNewProgession() adds a step to a running count and signals the total. Files and favorites
// share one count: 2 for files plus 1 for favorites gives 3, while the mailer count stays at its
// own 3. A step of 0 still sends a signal with the unchanged total.
void SyncStartModelTest::kindsCountApart()
{
    SyncStartModel model;
    Signals s(&model);
    model.setNewProgession(3, qx::model::SSEP_MAILER);
    model.setNewProgession(2, qx::model::SSEP_FILES);
    model.setNewProgession(1, qx::model::SSEP_FAVORITES);
    model.setNewProgession(0, qx::model::SSEP_FILES);
    QCOMPARE(s.take(), QStringList({"progressed(3,1)", "progressed(2,4)", "progressed(3,2)", "progressed(3,4)"}));
    QCOMPARE(model.getMailerProgress(), 3);
    QCOMPARE(model.getItemProgress(), 3);
}

void SyncStartModelTest::maximumRestartsTheCountInProductLineTwoOnly_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("progressAfter");
    QTest::newRow("line 1") << 1 << 5;
    QTest::newRow("line 2") << 2 << 0;
}

void SyncStartModelTest::maximumRestartsTheCountInProductLineTwoOnly()
{
    QFETCH(int, line);
    QFETCH(int, progressAfter);
    // The edition is changed before the model is made, so the result holds whether the model reads
    // the product line in its constructor or later.
    edition::makeTest()->productLine = qx::branding::IBranding::ProductLine(line);
    SyncStartModel model;
    Signals s(&model);
    model.setNewProgession(5, qx::model::SSEP_FILES);
    model.setNewProgession(4, qx::model::SSEP_MAILER);
    model.setMaxItem(12, qx::model::SSEP_FILES);
    QCOMPARE(model.getMaxItem(), 12);
    QCOMPARE(model.getItemProgress(), progressAfter);
    // The maximum was set for files, so the mailer count keeps its 4 in both product lines.
    QCOMPARE(model.getMailerProgress(), 4);
    QCOMPARE(s.take().last(), QString("max(12,4)"));
}

// The error number in the signal is the bitwise OR of the items' types: 770 | 776 = 0x302 | 0x308
// = 0x30A = 778, and 769 | 770 = 0x301 | 0x302 = 0x303 = 771. The last field is filled in the row
// that has a 769. The vault edition reports 0 and no count for the same items.
void SyncStartModelTest::endReportsErrorBitsAndFullDiskCount_data()
{
    QTest::addColumn<bool>("vault");
    QTest::addColumn<QList<int>>("errorTypes");
    QTest::addColumn<QString>("ended");
    QTest::newRow("no error") << false << QList<int>({0, 0}) << "ended(COMPLETE,0,)";
    QTest::newRow("not copied and digest") << false << QList<int>({770, 0, 776}) << "ended(COMPLETE,778,)";
    QTest::newRow("full disk: the count of the run") << false << QList<int>({769, 770}) << "ended(COMPLETE,771,2)";
    QTest::newRow("vault edition") << true << QList<int>({769, 770}) << "ended(COMPLETE,0,)";
}

void SyncStartModelTest::endReportsErrorBitsAndFullDiskCount()
{
    QFETCH(bool, vault);
    QFETCH(QList<int>, errorTypes);
    QFETCH(QString, ended);
    edition::makeTest()->vault = vault;
    // The parser counts the run's full-disk items: two here.
    QDomDocument document;
    document.setContent(QString("<events><event type=\"sync_item\"><status>ERROR_DISK_FULL</status></event>"
                                "<event type=\"sync_item\"><status>ERROR_DISK_FULL</status></event></events>"));
    // The parser gets a model of its own, so whatever it does to that model stays apart from the
    // one checked below.
    QSharedPointer<SyncStartModel> counting(new SyncStartModel);
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        qx::parser::BackupStartEventParser::parseEvent(counting, e, qx::core::REQ_SYNC_ITEM);
    // Makes sure of the starting point: the 2 expected in the full-disk row comes from this
    // counter, since that row itself has just one item of type 769.
    QCOMPARE(qx::parser::BackupStartEventParser::getNumItemNotBackuped(), 2);

    SyncStartModel model;
    Signals s(&model);
    // Starting the run leaves the parser's count alone, otherwise the full-disk row could not end
    // with 2.
    model.startSync(4);
    int n = 0;
    for (int type : errorTypes)
        model.addItemSynced(item(QString::number(n++), type), qx::model::SSEP_FILES);
    model.setNewProgession(2, qx::model::SSEP_FILES);
    // Throws away the signals of the start, the items and the progress, so the next comparison
    // holds the end signal alone.
    s.take();
    model.endSync("COMPLETE");
    QCOMPARE(s.take(), QStringList({ended}));
    QVERIFY(!model.isSynching());
    // The end of the run takes the item count from 2 back to 0.
    QCOMPARE(model.getItemProgress(), 0);
    QCOMPARE(model.getMailerProgress(), 0);
}

// Follows the error bits through several runs. The 770 of the first run outlives its end and the
// start of a restore, so the second end reports it again. The next startSync() clears it, and
// resetErrors() does the same in the middle of a run without sending a signal.
void SyncStartModelTest::startClearsTheErrorsRestoreAndEndDoNot()
{
    SyncStartModel model;
    Signals s(&model);
    QVERIFY(!model.isSynching());
    model.startSync(5);
    QVERIFY(model.isSynching());
    model.addItemSynced(item("a", 770), qx::model::SSEP_FILES);
    model.endSync("INTERRUPTED");
    model.initRestore(0);
    // initRestore() announces a restore but does not mark the model as synching.
    QVERIFY(!model.isSynching());
    model.endSync("COMPLETE");
    QCOMPARE(model.getErrorTypes(), 770);
    model.startSync(4);
    QCOMPARE(model.getErrorTypes(), 0);
    model.addItemSynced(item("b", 776), qx::model::SSEP_FILES);
    model.resetErrors();
    QCOMPARE(model.getErrorTypes(), 0);
    QCOMPARE(s.take(), QStringList({"started(5)", "itemAdded()", "ended(INTERRUPTED,770,)", "restoreStarted(0)",
                                    "ended(COMPLETE,770,)", "started(4)", "itemAdded()"}));
}

void SyncStartModelTest::itemsGoToTheLog()
{
    SyncStartModel model;
    Signals s(&model);
    // The model writes to the log held by the factory, so fetching it here gives the same object
    // to look into.
    const auto log = ModelLazyFactory::getSyncLogModel();
    // On an empty log the replacement is the only line, and no line is
    // announced.
    model.replacePrevItem(item("first", 0), qx::model::SSEP_FILES);
    QCOMPARE(log->rowCount(), 1);
    QCOMPARE(s.take(), QStringList());
    SyncedItem second = item("second", 0);
    model.addItemSynced(second, qx::model::SSEP_FILES);
    // A copy: the caller's item changes nothing in the log.
    second.setName("changed");
    model.replacePrevItem(item("second, again", 770), qx::model::SSEP_FILES);
    QCOMPARE(log->rowCount(), 2);
    // The newest line is at row 0, and that is the one replaced: "second" gives way to "second,
    // again", while "first" stays below it.
    QCOMPARE(log->getAt(0)->getDiplayName(), QString("second, again"));
    QCOMPARE(log->getAt(1)->getDiplayName(), QString("first"));
    // A replacing item counts for the errors as an added one does, though it sends no itemAdded
    // signal.
    QCOMPARE(model.getErrorTypes(), 770);
    QCOMPARE(s.take(), QStringList({"itemAdded()"}));
}

void SyncStartModelTest::mailProgramBackupStatus()
{
    SyncStartModel model;
    Signals s(&model);
    model.setMailerBackupError(true);
    QVERIFY(model.isMailerBackupError());
    model.setMailerBackupError(false);
    // The signal tells whether the backup went well, the reverse of the error flag: setting the
    // error to true sends 0, setting it to false sends 1.
    QCOMPARE(s.take(), QStringList({"mailerStatus(0)", "mailerStatus(1)"}));
    // A mail program is a source once the mail options choose one.
    QVERIFY(!model.isMailerBackedUp());
    ModelLazyFactory::getSyncMailOptionsModel()->setSelectedSource("Thunderbird");
    QVERIFY(model.isMailerBackedUp());
    // A null source name takes the choice back. The answer follows the factory's mail options at
    // the time of the call, with no signal to the model needed.
    ModelLazyFactory::getSyncMailOptionsModel()->setSelectedSource(QString());
    QVERIFY(!model.isMailerBackedUp());
    model.setTypeLog(3);
    QCOMPARE(model.getTypeLog(), 3);
}

void SyncStartModelTest::kindIsARegisteredType()
{
    SyncStartModel model;
    QVERIFY(QMetaType::type("qx::model::SSEP_syncType_t") != QMetaType::UnknownType);
    // The spy stores the arguments as QVariants, which works for this enum because it is
    // registered as a meta type.
    QSignalSpy spy(&model, &SyncStartModel::signal_syncProgressed);
    QVERIFY(spy.isValid());
    model.setNewProgession(1, qx::model::SSEP_FAVORITES);
    QCOMPARE(spy.at(0).at(1).value<SSEP_syncType_t>(), qx::model::SSEP_FAVORITES);
    // A receiver on a queued connection gets it too.
    SSEP_syncType_t received = SSEP_syncType_t(0);
    // Declared after the variable its lambda writes to, so it is destroyed first and no queued
    // call can reach a dead variable.
    QObject receiver;
    connect(&model, &SyncStartModel::signal_syncProgressed, &receiver,
            [&](int, SSEP_syncType_t kind) { received = kind; }, Qt::QueuedConnection);
    model.setNewProgession(1, qx::model::SSEP_MAILER);
    // A queued call is delivered by the event loop, which this macro runs while it waits. A plain
    // QCOMPARE would still see 0.
    QTRY_COMPARE(received, qx::model::SSEP_MAILER);
}

// Items and folders have separate running counts. Folders go 3 + 1 = 4 across a new maximum, while
// setting the item maximum drops the 2, so the next step gives 1. Ending the run clears the item
// count too: a step after the end signals 1, not 2.
void SyncStartModelTest::mailRestoreProgress()
{
    qx::model::BackupMailerRestoreProgressModel model;
    QStringList seen;
    using M = qx::model::BackupMailerRestoreProgressModel;
    connect(&model, &M::signal_syncStarted, this, [&](int k) { seen << QString("started(%1)").arg(k); });
    connect(&model, &M::signal_syncMaxItemSetted, this, [&](int n) { seen << QString("maxItem(%1)").arg(n); });
    connect(&model, &M::signal_syncMaxFolderSetted, this, [&](int n) { seen << QString("maxFolder(%1)").arg(n); });
    connect(&model, &M::signal_syncProgressedItem, this, [&](int n) { seen << QString("item(%1)").arg(n); });
    connect(&model, &M::signal_syncProgressedFolder, this, [&](int n) { seen << QString("folder(%1)").arg(n); });
    connect(&model, &M::signal_syncEnded, this,
            [&](QString s, int e, QString c) { seen << QString("ended(%1,%2,%3)").arg(s).arg(e).arg(c); });
    model.startSync(1);
    QVERIFY(model.isSynching());
    model.setNewProgessionItem(2);
    model.setNewProgessionFolder(3);
    model.setMaxFolder(9);    // the folder count stays
    model.setNewProgessionFolder(1);
    model.setMaxItem(7);      // the item count starts again
    model.setNewProgessionItem(1);
    model.endSync("done");
    QVERIFY(!model.isSynching());
    model.setNewProgessionItem(1);
    QCOMPARE(seen, QStringList({"started(1)", "item(2)", "folder(3)", "maxFolder(9)", "folder(4)", "maxItem(7)",
                                "item(1)", "ended(done,0,)", "item(1)"}));
}

// The slot raises the flag with or without an argument, and the 7 has no bearing on the result.
void SyncStartModelTest::needSyncOnceRaised()
{
    qx::model::NeedSyncModel model;
    QVERIFY(!model.isSyncNeeded());
    model.slot_setSyncNeeded(7);
    QVERIFY(model.isSyncNeeded());
    qx::model::NeedSyncModel other;
    other.slot_setSyncNeeded();
    QVERIFY(other.isSyncNeeded());
}

void SyncStartModelTest::factoryGettersKeepOneInstance()
{
    const auto progress = ModelLazyFactory::getSyncStartModel();
    const auto log = ModelLazyFactory::getSyncLogModel();
    const auto mailRestore = ModelLazyFactory::getRestoreMailerProgressModel();
    QVERIFY(!progress.isNull() && !log.isNull() && !mailRestore.isNull());
    QCOMPARE(ModelLazyFactory::getSyncStartModel().data(), progress.data());
    QCOMPARE(ModelLazyFactory::getSyncLogModel().data(), log.data());
    QCOMPARE(ModelLazyFactory::getRestoreMailerProgressModel().data(), mailRestore.data());
    // Without a QObject parent, the shared pointers alone decide how long the log lives.
    QVERIFY(log->parent() == nullptr);
    // The old log is still held here, so its address cannot be reused, and the comparison of
    // pointers below really tells a new object from the old one.
    ModelLazyFactory::release();
    // Held here, they live on; the factory makes new ones.
    QVERIFY(ModelLazyFactory::getSyncLogModel().data() != log.data());
    QCOMPARE(log->columnCount(), 3);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp and
// not in a header.
QX_TEST_CLASS(SyncStartModelTest)
#include "SyncStartModelTest.moc"
