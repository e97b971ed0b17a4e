// The size estimate per rule: totals with the others, the exceed state
// against the install drive's free space, the rules it watches, and the
// pair operators and hash under it.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/InstallPathSingleton.h"
#include "fakeengine/FakeEngine.h"
#include "model/SizeEstimatorModel.h"
#include "support/DomTree.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using qx::core::InstallPathSingleton;
using qx::model::SizeEstimatorModel;
using qx::model::SizePair;
using qx::model::SyncRule;

// Hashes a key as QHash does: an unqualified call with a seed.
template <typename Key>
uint hashAsQHashDoes(const Key& key)
{
    return qHash(key, 0u);
}

namespace {

QSharedPointer<SyncRule> rule(qx::model::SyncRuleLocation location, qx::model::SyncRuleType type)
{
    return QSharedPointer<SyncRule>(new SyncRule(location, type));
}

// The estimate and exceed signals, in order.
class Signals {
  public:
    explicit Signals(SizeEstimatorModel* m)
    {
        QObject::connect(m, &SizeEstimatorModel::signal_estimationChanged, &context_,
                         [this](quint64 max, quint64 min) { lines << QString("changed %1 %2").arg(max).arg(min); });
        QObject::connect(m, &SizeEstimatorModel::signal_estimationExceed, &context_,
                         [this](bool exceeding) { lines << QString("exceed %1").arg(exceeding); });
        QObject::connect(m, &SizeEstimatorModel::signal_estimationCompleted, &context_,
                         [this](bool ended) { lines << QString("completed %1").arg(ended); });
    }
    QStringList lines;

  private:
    QObject context_;
};

} // namespace

class SizeEstimatorModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void pairOperators();
    void hashAndIdentity();
    void totalsWithTheOthers();
    void exceedAtOneMebibyte_data();
    void exceedAtOneMebibyte();
    void exceedChangesAreReportedOnce();
    void aChangedRuleRestartsItsEstimate();
    void anotherRuleWaitsWhileOneRuns();
    void syncRulesDocument();
    void oneInstance();

  private:
    QTemporaryDir* root_ = nullptr;
};

void SizeEstimatorModelTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    qx::model::SyncModelLazyFactory::release();
    InstallPathSingleton::resetForTesting();
    edition::makeTest();
    root_ = new QTemporaryDir;
    QVERIFY(root_->isValid());
}

void SizeEstimatorModelTest::cleanup()
{
    qx::model::SyncModelLazyFactory::release();
    qx::core::ActionControllerLazyFactory::reset();
    InstallPathSingleton::resetForTesting();
    delete root_;
    root_ = nullptr;
}

void SizeEstimatorModelTest::pairOperators()
{
    SizePair a(1, 2);
    const SizePair b(10, 20);
    QCOMPARE(a + b, SizePair(11, 22));
    QCOMPARE(a, SizePair(1, 2));
    QCOMPARE(&(a += b), &a);
    QCOMPARE(a, SizePair(11, 22));
    // Unsigned 64-bit sums wrap.
    SizePair big(18446744073709551615ULL, 4294967296ULL);
    big += SizePair(2, 4294967296ULL);
    QCOMPARE(big, SizePair(1, 8589934592ULL));
}

void SizeEstimatorModelTest::hashAndIdentity()
{
    const QSharedPointer<SyncRule> local = rule(qx::model::LOCAL, qx::model::FILE);
    QCOMPARE(qx::model::qHash(local, 77u), uint((1 << 16) | (1 << 8)));
    QCOMPARE(qx::model::qHash(rule(qx::model::ONLINE, qx::model::MAILER)), uint((2 << 16) | (2 << 8)));
    // Equal hashes, yet one entry per rule object.
    QHash<QSharedPointer<SyncRule>, int> table;
    table.insert(local, 1);
    table.insert(rule(qx::model::LOCAL, qx::model::FILE), 2);
    table.insert(local, 3);
    QCOMPARE(table.size(), 2);
    QCOMPARE(table.value(local), 3);
    QCOMPARE(hashAsQHashDoes(local), uint((1 << 16) | (1 << 8)));
}

void SizeEstimatorModelTest::totalsWithTheOthers()
{
    SizeEstimatorModel model;
    Signals seen(&model);
    model.setOthersEstimation(10, 4);
    quint64 max = 0, min = 0;
    model.getOthersEstimation(max, min);
    QCOMPARE(max, quint64(10));
    QCOMPARE(min, quint64(4));
    QVERIFY(seen.lines.isEmpty());
    model.setEstimateSize(3, 1);
    // The same (null) running rule: replaced, not added.
    model.setEstimateSize(3, 1);
    // No drive known: no free space, so any byte exceeds; that is the
    // state before the first estimate, so nothing is reported.
    QCOMPARE(seen.lines, QStringList({"changed 13 5", "changed 13 5"}));
}

void SizeEstimatorModelTest::exceedAtOneMebibyte_data()
{
    QTest::addColumn<quint64>("max");
    QTest::addColumn<bool>("exceeding");
    QTest::newRow("one mebibyte fits") << quint64(1048576) << false;
    QTest::newRow("one byte more does not") << quint64(1048577) << true;
}

void SizeEstimatorModelTest::exceedAtOneMebibyte()
{
    QFETCH(quint64, max);
    QFETCH(bool, exceeding);
    // A drive of the engine's list with 1 MiB free holding the install
    // folder.
    const QString drive = QDir(root_->path()).canonicalPath();
    qx::fake::setAnswer(
        "qxBackup_GetLocalDrives",
        qx::fake::Answer(
            QString("<drives><drive path=\"%1\" driveType=\"FIXED\" fileSystem=\"ext4\" free=\"1\" "
                    "capacity=\"8\" isWritable=\"true\" isSystemDisk=\"false\"/>"
                    "</drives>")
                .arg(drive)
                .toStdWString()));
    InstallPathSingleton::setInstallPath(drive, false);
    QCOMPARE(InstallPathSingleton::getFreeSpace(), QString("1"));
    SizeEstimatorModel model;
    Signals seen(&model);
    model.setEstimateSize(max, 0);
    // The state before the first estimate is "exceeding": only a first
    // estimate that fits is reported.
    QStringList expected{QString("changed %1 0").arg(max)};
    if (!exceeding)
        expected << "exceed 0";
    QCOMPARE(seen.lines, expected);
}

void SizeEstimatorModelTest::exceedChangesAreReportedOnce()
{
    // No drive known: no free space.
    SizeEstimatorModel model;
    Signals seen(&model);
    model.setEstimateSize(0, 0);
    model.setEstimateSize(1, 0);
    model.setEstimateSize(2, 0);
    model.setOthersEstimation(0, 0);
    model.setEstimateSize(0, 0);
    QCOMPARE(seen.lines, QStringList({"changed 0 0", "exceed 0", "changed 1 0", "exceed 1", "changed 2 0",
                                      "changed 0 0", "exceed 0"}));
}

void SizeEstimatorModelTest::aChangedRuleRestartsItsEstimate()
{
    const QSharedPointer<SizeEstimatorModel> model = qx::model::SyncModelLazyFactory::getSizeEstimatorModel();
    const QSharedPointer<SyncRule> files = rule(qx::model::LOCAL, qx::model::FILE);
    model->addSyncRule(files);
    model->addSyncRule(files); // once watched, however often added
    QVERIFY(model->isInProgress());
    files->setDocSelected(true);
    QVERIFY(!model->isInProgress());
    QCOMPARE(model->getActualRunningEstimationSyncRule(), files);
    // The controller's estimator form sends nothing to the engine.
    QVERIFY(qx::fake::calls("qxBackup_StartSizeEstimator").empty());

    Signals seen(model.data());
    model->setEstimateSize(100, 50);
    files->setVideoSelected(true); // the running rule: back to zero
    model->setEstimateSize(7, 3);
    // No drive known: exceeding, as before the first estimate.
    QCOMPARE(seen.lines, QStringList({"changed 100 50", "changed 7 3"}));

    model->setFinish(true);
    QVERIFY(model->isInProgress());
    QVERIFY(model->getActualRunningEstimationSyncRule().isNull());
    QCOMPARE(seen.lines.last(), QString("completed 1"));
}

void SizeEstimatorModelTest::anotherRuleWaitsWhileOneRuns()
{
    SizeEstimatorModel model;
    const QSharedPointer<SyncRule> files = rule(qx::model::LOCAL, qx::model::FILE);
    const QSharedPointer<SyncRule> mail = rule(qx::model::LOCAL, qx::model::MAILER);
    model.addSyncRule(files);
    model.addSyncRule(mail);
    mail->setDocSelected(true);
    model.setEstimateSize(40, 20);
    Signals seen(&model);
    files->setDocSelected(true); // ignored: the mail rule runs
    QCOMPARE(model.getActualRunningEstimationSyncRule(), mail);
    model.setEstimateSize(40, 20);
    // The files' estimate was not zeroed or restarted.
    QCOMPARE(seen.lines, QStringList({"changed 40 20"}));
    model.setFinish(false);
    files->setDocSelected(false);
    QCOMPARE(model.getActualRunningEstimationSyncRule(), files);
}

void SizeEstimatorModelTest::syncRulesDocument()
{
    SizeEstimatorModel model;
    QCOMPARE(qx::test::domTree(model.getSyncRules()), QString("<syncRules/>"));
    const QSharedPointer<SyncRule> mail = rule(qx::model::LOCAL, qx::model::MAILER);
    model.addSyncRule(mail);
    QCOMPARE(qx::test::domTree(model.getSyncRules()),
             QString("<syncRules><syncRule location=\"LOCAL\" type=\"MAILER\"/></syncRules>"));
}

void SizeEstimatorModelTest::oneInstance()
{
    const QSharedPointer<SizeEstimatorModel> a = qx::model::SyncModelLazyFactory::getSizeEstimatorModel();
    QVERIFY(!a.isNull());
    QCOMPARE(qx::model::SyncModelLazyFactory::getSizeEstimatorModel(), a);
}

QX_TEST_CLASS(SizeEstimatorModelTest)
#include "SizeEstimatorModelTest.moc"
