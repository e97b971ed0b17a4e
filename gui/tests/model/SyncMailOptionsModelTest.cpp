// The mail options model: its announcements and batches, the mail rule it
// tells and registers with the size estimate, the kinds a source supports,
// the folder questions answered by direct receivers, and the requests to a
// mail controller that no edition has.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "fakeengine/FakeEngine.h"
#include "model/ModelLazyFactory.h"
#include "model/SizeEstimatorModel.h"
#include "model/SyncMailOptionsModel.h"
#include "model/SyncRule.h"

#include <QSignalSpy>
#include <QTest>

using qx::model::MailerFolderItem;
using qx::model::SMOM_changed_t;
using qx::model::SyncMailOptionsModel;

namespace {

// The model's change and update signals and the mail rule's changes, in
// order: "c<v>", "u<v>", "rule".
class Announcements {
  public:
    // Events from before this constructor are not recorded, so a test that builds the recorder
    // first sees only its own calls. The third connection is bound to the rule object that
    // getMailRule() returns at this moment.
    explicit Announcements(SyncMailOptionsModel* m)
    {
        // By member-function pointer: the signals' default argument.
        QObject::connect(m, &SyncMailOptionsModel::signal_modelChanged, &context_,
                         [this](SMOM_changed_t v) { lines << QString("c%1").arg(int(v)); });
        QObject::connect(m, &SyncMailOptionsModel::signal_modelUpdated, &context_,
                         [this](SMOM_changed_t v) { lines << QString("u%1").arg(int(v)); });
        QObject::connect(m->getMailRule().data(), &qx::model::SyncRule::signal_changed, &context_,
                         [this] { lines << "rule"; });
    }
    QStringList lines;

  private:
    // Receiver context of the three connections. It is declared after the list and so destroyed
    // before it, which cuts the connections before the list their lambdas write to is gone.
    QObject context_;
};

// Counts the calls that reach a tree, so that withoutMailController() can tell that the model's
// stopAction() passes on to the tree it holds.
class StoppableTree : public qx::model::EmailOptionTreeModel {
  public:
    void stopAction() override { ++stops; }
    int stops = 0;
};

} // namespace

// Qt Test calls init() and cleanup() around each slot and around each row of a table, so every row
// works on a fresh model. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class SyncMailOptionsModelTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void announcements_data();
    void announcements();
    void anUnsupportedKindStaysNotChosen();
    void syncItemTypeTellsTheRuleOnceMore();
    void aBatchAnnouncesOnce();
    void nestedAndStrayBatches();
    void aReceiverOfTheBatchsEndIsAnnouncedTo();
    void withoutMailController();
    void initializeWithoutSourcesSaysNothing();
    void defaultArgumentSignalsReachPointerReceivers();
    void folderQuestionsGoToDirectReceivers();
    void sourceTags_data();
    void sourceTags();
    void theMailRuleIsEstimated();
    void oneInstance();

  private:
    QSharedPointer<SyncMailOptionsModel> model_;
};

// The factories hold shared objects, so they are emptied before the new model is built; otherwise
// a rule or an estimate left by an earlier row could still be there.
void SyncMailOptionsModelTest::init()
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    qx::model::SyncModelLazyFactory::release();
    qx::model::ModelLazyFactory::release();
    // Set before the model is constructed, so that its constructor already runs under the test
    // edition.
    edition::makeTest();
    model_.reset(new SyncMailOptionsModel);
}

// The test's own reference goes first, then the shared objects of the factories, leaving nothing
// for the next row to find.
void SyncMailOptionsModelTest::cleanup()
{
    model_.reset();
    qx::model::ModelLazyFactory::release();
    qx::model::SyncModelLazyFactory::release();
    qx::core::ActionControllerLazyFactory::reset();
}

// Each row names an operation that announcements() looks up by text, and the lines it must record
// on a fresh model. The numbers are the SMOM_changed_t values as integers, 9 being SMOM_ALL.
void SyncMailOptionsModelTest::announcements_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("lines");
    const QStringList none;
    QTest::newRow("mail") << "syncMail" << QStringList({"c1", "u1", "rule"});
    QTest::newRow("contact") << "syncContact" << QStringList({"c2", "u2", "rule"});
    QTest::newRow("calendar") << "syncCalendar" << QStringList({"c3", "u3", "rule"});
    QTest::newRow("task") << "syncTask" << QStringList({"c4", "u4", "rule"});
    QTest::newRow("note") << "syncNote" << QStringList({"c5", "u5", "rule"});
    QTest::newRow("post") << "syncPost" << QStringList({"c6", "u6", "rule"});
    QTest::newRow("mail date filter") << "setMailDateFilter" << QStringList({"c1", "u1", "rule"});
    QTest::newRow("mail size filter") << "setMailSizeFilter" << QStringList({"c1", "u1", "rule"});
    QTest::newRow("calendar date filter") << "setCalendarDateFilter" << QStringList({"c3", "u3", "rule"});
    // Changing the supported kinds gives no change line, only the update for everything and the
    // rule.
    QTest::newRow("supported kinds") << "setSupportedItems" << QStringList({"u9", "rule"});
    // The mail rule stays silent here, unlike for the kinds and the filters.
    QTest::newRow("OWA settings") << "setOWAConfig" << QStringList({"c7", "u7"});
    QTest::newRow("cancel") << "cancelModifications" << QStringList({"c8", "rule"});
    QTest::newRow("forced save") << "forceSave" << QStringList({"c9"});
    QTest::newRow("flags stored silently") << "flags" << none;
}

// A new row needs its own branch: a name that matches none falls into the last one, which runs the
// silent setters.
void SyncMailOptionsModelTest::announcements()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, lines);
    SyncMailOptionsModel& m = *model_;
    Announcements seen(&m);
    if (operation == "syncMail")
        m.syncMail(true);
    else if (operation == "syncContact")
        m.syncContact(true);
    else if (operation == "syncCalendar")
        m.syncCalendar(true);
    else if (operation == "syncTask")
        m.syncTask(true);
    else if (operation == "syncNote")
        m.syncNote(true);
    else if (operation == "syncPost")
        m.syncPost(true);
    else if (operation == "setMailDateFilter")
        m.setMailDateFilter(30);
    else if (operation == "setMailSizeFilter")
        m.setMailSizeFilter(10);
    else if (operation == "setCalendarDateFilter")
        m.setCalendarDateFilter(7);
    else if (operation == "setSupportedItems")
        m.setSupportedItems(2);
    else if (operation == "setOWAConfig")
        m.setOWAConfig("me@example.org", "https://owa.example", "me", "pw", 443);
    else if (operation == "cancelModifications")
        m.cancelModifications();
    else if (operation == "forceSave")
        m.forceSave();
    else {
        // These setters store their value without a signal. The getters below prove the storing,
        // and the empty list expected for this row proves the silence.
        m.setMailDateFiltered(true);
        m.setMailSizeFiltered(true);
        m.setCalendarDateFiltered(true);
        m.setOwaConfigOk(true);
        m.setOWAThroughOutlook(true);
        m.addAvailableSource("outlook");
        m.clearAvailableSource();
        QVERIFY(m.isMailDateFiltered() && m.isMailSizeFiltered() && m.isCalendarDateFiltered());
        QVERIFY(m.getOwaConfigOk() && m.isOWAThroughOutlook());
    }
    // Compares the order as well as the content: for a kind, the change comes first, then the
    // update, then the rule.
    QCOMPARE(seen.lines, lines);
}

// A kind can only be chosen while it is supported. A request for an unsupported one leaves the
// choice off, yet it is announced like any other.
void SyncMailOptionsModelTest::anUnsupportedKindStaysNotChosen()
{
    Announcements seen(model_.data());
    model_->syncMail(true);
    QVERIFY(!model_->isMailToSync());
    QCOMPARE(seen.lines, QStringList({"c1", "u1", "rule"}));
    // The supported kinds are bits of one number: 2 stands for mail and 16384 for post, so the sum
    // 16386 turns on both and leaves contacts off.
    model_->setSupportedItems(2 + 16384);
    QVERIFY(model_->isMailSupported() && model_->isPostSupported() && !model_->isContactSupported());
    model_->syncMail(true);
    model_->syncPost(true);
    model_->syncContact(true);
    QVERIFY(model_->isMailToSync() && model_->isPostToSync() && !model_->isContactToSync());
    QVERIFY(model_->isItemTypeToSync(2) && model_->isItemTypeToSync(16384));
    QVERIFY(!model_->isItemTypeToSync(4) && !model_->isItemTypeToSync(8));
}

// The call by number goes through the announcements of syncMail() and then tells the rule a second
// time, hence two rule lines for 2. For 8, which is not among the supported kinds, only that last
// rule line is left.
void SyncMailOptionsModelTest::syncItemTypeTellsTheRuleOnceMore()
{
    model_->setSupportedItems(2);
    Announcements seen(model_.data());
    model_->syncItemType(2, true);
    QCOMPARE(seen.lines, QStringList({"c1", "u1", "rule", "rule"}));
    QVERIFY(model_->isMailToSync());
    seen.lines.clear();
    model_->syncItemType(8, true);
    QCOMPARE(seen.lines, QStringList({"rule"}));
}

// A batch holds back the model's own signals but not the rule's: three setters give three rule
// lines at once. The end then gives a single u9 in place of the separate changes and updates, and
// no change line.
void SyncMailOptionsModelTest::aBatchAnnouncesOnce()
{
    Announcements seen(model_.data());
    model_->beginUpdate();
    model_->syncMail(true);
    model_->syncNote(true);
    model_->setCalendarDateFilter(3);
    QCOMPARE(seen.lines, QStringList({"rule", "rule", "rule"}));
    model_->endUpdate();
    QCOMPARE(seen.lines, QStringList({"rule", "rule", "rule", "u9"}));
}

// Batches are counted. Of two begins, the first end still leaves one open and stays silent; the
// second closes the outermost batch and announces.
void SyncMailOptionsModelTest::nestedAndStrayBatches()
{
    Announcements seen(model_.data());
    model_->beginUpdate();
    model_->beginUpdate();
    model_->syncTask(true);
    model_->endUpdate();
    QCOMPARE(seen.lines, QStringList({"rule"}));
    model_->endUpdate();
    QCOMPARE(seen.lines, QStringList({"rule", "u9"}));

    // A stray end announces and leaves no batch open.
    seen.lines.clear();
    model_->endUpdate();
    model_->syncTask(true);
    QCOMPARE(seen.lines, QStringList({"u9", "c4", "u4", "rule"}));
    // The next batch is a whole one again.
    seen.lines.clear();
    // Had the stray end taken the depth to -1, this call would bring it only to 0, and syncTask()
    // would announce c4 and u4 inside the batch.
    model_->beginUpdate();
    model_->syncTask(false);
    model_->endUpdate();
    QCOMPARE(seen.lines, QStringList({"rule", "u9"}));
}

// The batch must already be closed when u9 is emitted. A receiver that changes the model from
// within that signal then gets its c5 and u5; with the batch still open they would be held back.
void SyncMailOptionsModelTest::aReceiverOfTheBatchsEndIsAnnouncedTo()
{
    // Connected before the receiver below. Qt calls receivers in the order of connection, so u9 is
    // noted before the lines that the receiver causes.
    Announcements seen(model_.data());
    QObject context;
    bool once = true;
    connect(model_.data(), &SyncMailOptionsModel::signal_modelUpdated, &context, [&](SMOM_changed_t v) {
        if (v == qx::model::SMOM_ALL && once) {
            once = false;
            model_->syncNote(true);
        }
    });
    // A batch without any change in it still announces at its end.
    model_->beginUpdate();
    model_->endUpdate();
    QCOMPARE(seen.lines, QStringList({"u9", "c5", "u5", "rule"}));
}

void SyncMailOptionsModelTest::withoutMailController()
{
    Announcements seen(model_.data());
    model_->setSelectedSource("outlook");
    QCOMPARE(model_->getSelectedSource(), QString("outlook"));
    QCOMPARE(seen.lines, QStringList({"c0", "u9", "rule"}));

    // Nested in a batch: only the batch's end announces.
    seen.lines.clear();
    // The update that setSelectedSource() gives by itself merges into the end of the outer batch,
    // and c0 is dropped. The rule line comes through at once, so it now stands before u9.
    model_->beginUpdate();
    model_->setSelectedSource("exchange");
    model_->endUpdate();
    QCOMPARE(seen.lines, QStringList({"rule", "u9"}));

    // A tree to stop, or none.
    model_->stopAction();
    // The test keeps its own reference, to read the counter after the model has been given the
    // tree.
    const QSharedPointer<StoppableTree> tree(new StoppableTree);
    model_->setTreeModel(tree);
    model_->stopAction();
    QCOMPARE(tree->stops, 1);
}

// Initialization depends on the known sources and the current choice. With no source it returns
// without a signal, not even the one for being initialized.
void SyncMailOptionsModelTest::initializeWithoutSourcesSaysNothing()
{
    QSignalSpy initialized(model_.data(), &SyncMailOptionsModel::signal_modelInitialized);
    Announcements seen(model_.data());
    model_->initializeData();
    QCOMPARE(initialized.count(), 0);
    QVERIFY(seen.lines.isEmpty());

    // With sources already known, an empty choice is set again.
    model_->addAvailableSource("");
    model_->initializeData();
    QCOMPARE(initialized.count(), 1);
    // The first three lines are those of setSelectedSource() outside a batch; the fourth is a
    // further notice from the rule.
    QCOMPARE(seen.lines, QStringList({"c0", "u9", "rule", "rule"}));

    // A chosen source of another kind ends it quietly.
    model_->setSelectedSource("exchange");
    // The choice of a source has itself recorded lines, so they are removed before the silence of
    // initializeData() is checked.
    seen.lines.clear();
    model_->initializeData();
    QCOMPARE(initialized.count(), 1);
    QVERIFY(seen.lines.isEmpty());
}

// A signal emitted without an argument still delivers one: the default is filled in at the call,
// and both signals carry SMOM_ALL.
void SyncMailOptionsModelTest::defaultArgumentSignalsReachPointerReceivers()
{
    QSignalSpy updated(model_.data(), &SyncMailOptionsModel::signal_modelUpdated);
    QSignalSpy changed(model_.data(), &SyncMailOptionsModel::signal_modelChanged);
    emit model_->signal_modelUpdated();
    emit model_->signal_modelChanged();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(updated.at(0).at(0).value<SMOM_changed_t>(), qx::model::SMOM_ALL);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<SMOM_changed_t>(), qx::model::SMOM_ALL);
}

// The model asks by emitting a signal with a reference to its own variable and reads the answer
// when the emit returns. This works only with a direct connection, where the receiver has run by
// then. Without a receiver the starting values remain: an empty list and false.
void SyncMailOptionsModelTest::folderQuestionsGoToDirectReceivers()
{
    // No receiver: no folder, nothing selected.
    QVERIFY(model_->getFolders().isEmpty());
    QVERIFY(!model_->isFolderSelected("Inbox", "1"));

    QObject context;
    QStringList asked;
    connect(model_.data(), &SyncMailOptionsModel::signal_getMailerFolders, &context,
            [](QList<MailerFolderItem>& folders) { folders << MailerFolderItem{"1", "0", "Inbox", "mail"}; },
            Qt::DirectConnection);
    connect(model_.data(), &SyncMailOptionsModel::signal_isFolderSelected, &context,
            [&](QString first, QString second, bool& selected) {
                asked << first + "|" + second;
                selected = first == "Inbox";
            },
            Qt::DirectConnection);
    // This signal passes its values one way, so no answer has to be ready when the emit returns.
    connect(model_.data(), &SyncMailOptionsModel::signal_setFolderSelected, &context,
            [&](QString first, QString second, bool selected) {
                asked << QString("set %1|%2|%3").arg(first, second).arg(selected);
            });
    const QList<MailerFolderItem> folders = model_->getFolders();
    QCOMPARE(folders.size(), 1);
    QCOMPARE(folders.at(0).name, QString("Inbox"));
    QVERIFY(model_->isFolderSelected("Inbox", "1"));
    QVERIFY(!model_->isFolderSelected("Sent", "2"));
    model_->setFolderSelected("Sent", "2", true);
    // Both texts arrive in the order in which the caller gave them, and true is formatted as 1.
    // The question for the folder list leaves no entry, as its receiver notes nothing.
    QCOMPARE(asked, QStringList({"Inbox|1", "Sent|2", "set Sent|2|1"}));
}

void SyncMailOptionsModelTest::sourceTags_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tag");
    QTest::newRow("outlook express") << "outlook_express" << "QT_SYNC_SOURCE_PIM_OUTLOOK_EXPRESS_TAG";
    QTest::newRow("outlook") << "outlook" << "QT_SYNC_SOURCE_PIM_OUTLOOK_TAG";
    QTest::newRow("windows mail") << "windows_mail" << "QT_SYNC_SOURCE_PIM_WINDOWS_MAILCONTACTCALENDAR_TAG";
    QTest::newRow("exchange") << "exchange" << "QT_SYNC_SOURCE_PIM_EXCHANGE_TAG";
    QTest::newRow("none") << "" << "QT_SYNC_IHM_TASK_NONE";
    // The comparison is case-sensitive: "Outlook" is not "outlook" and gets the same tag as no
    // source at all.
    QTest::newRow("unknown") << "Outlook" << "QT_SYNC_IHM_TASK_NONE";
}

void SyncMailOptionsModelTest::sourceTags()
{
    QFETCH(QString, source);
    QFETCH(QString, tag);
    QCOMPARE(SyncMailOptionsModel::getSourceTag(source), tag);
}

// The estimate is already in progress before the test changes anything. After a change, the rule
// being estimated must be the model's own object: shared pointers are compared, not the contents
// of two rules.
void SyncMailOptionsModelTest::theMailRuleIsEstimated()
{
    const QSharedPointer<qx::model::SizeEstimatorModel> estimator =
        qx::model::SyncModelLazyFactory::getSizeEstimatorModel();
    QCOMPARE(model_->getMailRule()->getType(), qx::model::MAILER);
    QCOMPARE(model_->getMailRule()->getLocation(), qx::model::LOCAL);
    QVERIFY(estimator->isInProgress());
    model_->syncMail(true);
    QCOMPARE(estimator->getActualRunningEstimationSyncRule(), model_->getMailRule());
}

// The factory makes the model on the first call and hands out the same one afterwards. It is
// separate from model_, which init() builds directly.
void SyncMailOptionsModelTest::oneInstance()
{
    const QSharedPointer<SyncMailOptionsModel> shared = qx::model::ModelLazyFactory::getSyncMailOptionsModel();
    QVERIFY(!shared.isNull());
    QCOMPARE(qx::model::ModelLazyFactory::getSyncMailOptionsModel(), shared);
}

QX_TEST_CLASS(SyncMailOptionsModelTest)
#include "SyncMailOptionsModelTest.moc"
