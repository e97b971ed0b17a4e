// The main-window controller base over the fake engine: the fatal end of a
// poller's error report, the start-up notices, the update proposal with its
// download, the process's one update question, the remembered selection,
// and the events that keep coming while its dialogs are open.
#include "controller/ControllerTestSupport.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "controller/UpdateQuestion.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "core/InstallPathSingleton.h"
#include "core/QxApplication.h"
#include "model/TreeItem.h"
#include "view/frame/MessageDialog.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using qx::controller::AbstractMainController;
using qx::controller::UpdateQuestion;
using qx::core::ActionControllerLazyFactory;
using qx::core::AppActionController;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::core::RequestResult;
using qx::model::TreeItem;

namespace {

// Reads the fake engine's call record, which init() empties, so the count covers the running test
// and 0 means that no tear-down was asked yet.
std::size_t tearDowns()
{
    return qx::fake::calls("qxAPP_TearDown").size();
}

// The item comes back without an owner. It must go to a parent item or a model, which then deletes
// it, or into a scoped pointer as in selectionOfAnotherModel().
TreeItem* namedItem(const QString& name, bool file)
{
    auto* item = new TreeItem(name, false);
    item->setName(name);
    item->setIsFile(file);
    return item;
}

} // namespace

class AbstractMainControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void fatalEnd_data();
    void fatalEnd();
    void fatalEndOfAPendingErrorOnce();
    void fatalMessageIsPlainText();
    void visitingNotice_data();
    void visitingNotice();
    void campaignAnnounced();
    void updateProposal_data();
    void updateProposal();
    void oneUpdateQuestionPerProposal();
    void selectionInAStandardModel();
    void selectionOfAnotherModel();
    void eventsKeepComingWhileADialogIsOpen_data();
    void eventsKeepComingWhileADialogIsOpen();

  private:
    // "HOST-A" counts as this computer, so a controller made without an argument is not visiting
    // and start() shows no notice.
    QSharedPointer<AbstractMainController> makeController(const QString& profileHost = "HOST-A");

    // The same object is the process's edition, so a field changed here is what the controllers
    // read from then on.
    QSharedPointer<edition::TestEdition> m_edition;
};

// The fake engine, the action controllers, the edition and the static guards of the controllers
// all outlive a test, so each is put back before the next one runs.
void AbstractMainControllerTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    AppActionController::release();
    m_edition = edition::makeTest();
    // The fatal end and the update question are guarded per process, not per controller. After a
    // test that ended fatally, the next one would get neither message nor tear-down without this
    // reset.
    AbstractMainController::resetFatalEndForTesting();
    UpdateQuestion::resetForTesting();
    gquit = false;
}

void AbstractMainControllerTest::cleanup()
{
    // A test that reached the fatal end leaves a quit behind it, which would carry over into the
    // next test's event loop.
    if (gquit)
        controllertest::forgetQuit();
    gquit = false;
    // The login profile model is shared by the process, so the profile of this test is taken out
    // of it.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    ActionControllerLazyFactory::reset();
    AppActionController::release();
}

// The profile's host is compared with this computer's name, so the argument decides what
// isVisitPC() answers.
QSharedPointer<AbstractMainController> AbstractMainControllerTest::makeController(const QString& profileHost)
{
    const auto profile = controllertest::openProfile(profileHost, "alice@example.com", "ENC");
    return QSharedPointer<AbstractMainController>(new AbstractMainController(profile));
}

// The kind and the error flag decide, not the criticity: kind 0 ends the program for FATAL and
// ERROR alike, while kinds 8, 1 and 51 leave it running even with an error.
void AbstractMainControllerTest::fatalEnd_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("criticity");
    QTest::addColumn<bool>("ends");
    QTest::newRow("kind 0, FATAL") << 0 << true << "FATAL" << true;
    QTest::newRow("kind 0, ERROR") << 0 << true << "ERROR" << true;
    QTest::newRow("kind 0, no error") << 0 << false << "SUCCESS" << false;
    QTest::newRow("profile loaded, error") << 8 << true << "FATAL" << false;
    QTest::newRow("engine started, error") << 1 << true << "ERROR" << false;
    QTest::newRow("wrong password, error") << 51 << true << "FATAL" << false;
}

// Sends the same report twice in a row, before the event loop runs, and expects at most one
// message and one tear-down from the pair.
void AbstractMainControllerTest::fatalEnd()
{
    QFETCH(int, kind);
    QFETCH(bool, error);
    QFETCH(QString, criticity);
    QFETCH(bool, ends);
    const auto controller = makeController();
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    const RequestResult result = RequestResult::fromValue("1", criticity, "[qxBackup_GetEvents] gone", error);
    // Two answers are ready though one message is expected at most. A second message would be
    // closed and appear in classes(), instead of blocking the test.
    controllertest::ModalSequence answers({QDialog::Accepted, QDialog::Accepted});
    // Calls made while the controllers were built must not count in the checks below.
    qx::fake::clearCalls();

    emit c->signal_requestProcessed(lastRequestType_t(kind), result);
    // Never inside the dispatch that reported it.
    QVERIFY(!gquit);
    // The tear-down waits for the event loop as well, since the emitter is still on the stack at
    // this point.
    QCOMPARE(tearDowns(), std::size_t(0));
    // The poller reports a pending error again at its next tick.
    emit c->signal_requestProcessed(lastRequestType_t(kind), result);
    // An end that comes is waited for. Where none is expected, one pass of the event loop gives a
    // wrongly queued end the chance to show itself.
    if (ends)
        QTRY_VERIFY(gquit);
    else
        QCoreApplication::processEvents();
    // For an ending row, two reports must give exactly one message here and one tear-down below.
    QCOMPARE(answers.classes(), ends ? QStringList{"qx::view::MessageDialog"} : QStringList());
    QCOMPARE(tearDowns(), std::size_t(ends ? 1 : 0));
    QVERIFY(!answers.timedOut());
}

// Here the error stays in the fake engine and the poller itself reports it, again and again, while
// the message is open. In fatalEnd() the reports are emitted by hand.
void AbstractMainControllerTest::fatalEndOfAPendingErrorOnce()
{
    const auto controller = makeController();
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    c->setupEngine("2");
    qx::fake::setError(qx::fake::Channel::Backup, L"1", L"FATAL", L"[qxBackup_GetEvents] engine lost");
    // The condition of the open dialog reads this spy by reference, so it is declared first and
    // destroyed last.
    QSignalSpy reports(c.data(), &BackupActionController::signal_requestProcessed);
    // The message stays open for several ticks, each reporting the error.
    controllertest::WhileModal whileOpen([] {}, [&reports] { return reports.count() >= 3; },
                                         QDialog::Accepted);
    QTRY_VERIFY(gquit);
    QVERIFY(!whileOpen.timedOut());
    // Three reports arrived before the message was accepted, which shows that the poller kept
    // ticking inside the dialog's own event loop.
    QVERIFY(whileOpen.doneWhileOpen());
    QCOMPARE(tearDowns(), std::size_t(1));
    // Later reports ask nothing more.
    emit c->signal_requestProcessed(
        qx::core::REQ_ENGINE_ERROR,
        RequestResult::fromXml("<error code=\"1\" criticity=\"FATAL\">x</error>"));
    // A second end would be queued like the first, so the loop has to run before the tear-downs
    // are counted again.
    QCoreApplication::processEvents();
    QCOMPARE(tearDowns(), std::size_t(1));
}

// The engine's text may contain markup characters. Shown as rich text, this one would lose its
// tags and turn the entity into a plain ampersand, so the label must hold it unchanged.
void AbstractMainControllerTest::fatalMessageIsPlainText()
{
    const RequestResult result = RequestResult::fromValue("1", "ERROR", "<b>disk</b> &amp; gone", true);
    // The caller owns the message returned, hence the scoped pointer.
    QScopedPointer<qx::view::MessageDialog> message(AbstractMainController::makeFatalMessage(result));
    QCOMPARE(message->label()->text(),
             QString("T(QT_BACKUP_BCKP_G_CONTACT_SUPPORT)\n\nERROR:\n<b>disk</b> &amp; gone"));
    QCOMPARE(message->label()->textFormat(), Qt::PlainText);
}

// The notice needs both conditions: an edition without the vault switch and a profile whose host
// differs from "HOST-A".
void AbstractMainControllerTest::visitingNotice_data()
{
    QTest::addColumn<bool>("vault");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("shown");
    QTest::newRow("other edition, other computer") << false << "HOST-B" << true;
    QTest::newRow("other edition, this computer") << false << "HOST-A" << false;
    QTest::newRow("vault edition, other computer") << true << "HOST-B" << false;
    QTest::newRow("vault edition, this computer") << true << "HOST-A" << false;
    // Letter case counts.
    QTest::newRow("other edition, other case") << false << "host-a" << true;
}

void AbstractMainControllerTest::visitingNotice()
{
    QFETCH(bool, vault);
    QFETCH(QString, host);
    QFETCH(bool, shown);
    // Switched before the controller exists, so the answer is in place whenever the controller
    // asks for it.
    m_edition->vault = vault;
    const auto controller = makeController(host);
    // The visit itself depends on the host alone: in the row with the vault edition and "HOST-B"
    // it is true, and still no notice follows.
    QCOMPARE(controller->isVisitPC(), host != "HOST-A");
    // Armed before start(), because the notice is modal and start() would not return until
    // somebody answered it.
    const qx::test::ModalAnswer modal = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller->start();
    QCOMPARE(modal.answered(), shown);
    if (shown)
        QVERIFY2(modal.text().contains("T(QT_BACKUP_BCKP_LH_MAIN_INTERFACE_BACKUP_BTN_VISIT)"),
                 qPrintable(modal.text()));
}

// A campaign reaches the controller by way of AppActionController, and start() announces it. The
// first start, with no campaign received, must emit nothing.
void AbstractMainControllerTest::campaignAnnounced()
{
    const auto controller = makeController();
    QSignalSpy campaign(controller.data(), &AbstractMainController::signal_openMarketingWidget);
    controller->start();
    QCOMPARE(campaign.count(), 0);

    // Calls the engine's callback directly, so the event takes the same entrance as a real one.
    AppActionController::eventCallback(L"<event type=\"marketing_campaign_check\"><id>7</id></event>",
                                       nullptr);
    controller->start();
    QCOMPARE(campaign.count(), 1);
    // The signal carries a list of event texts. The XML received is still in its one entry, here
    // with the id 7.
    const QStringList texts = campaign.at(0).at(0).toStringList();
    QCOMPARE(texts.size(), 1);
    QVERIFY(texts.at(0).contains("<id>7</id>"));
}

// Each row gives the answers to the successive dialogs and the resulting order of tray signals and
// engine calls.
void AbstractMainControllerTest::updateProposal_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("log");
    const QString start =
        "qxAPP_StartUpdateDownload(" + qx::core::InstallPathSingleton::getTemporaryUpdatePath() + ")";
    QTest::newRow("declined") << QList<int>{QDialog::Rejected}
                              << QStringList{"disableSysTray", "enableSysTray"};
    // The tray is disabled twice, for the question and for the download window. The stop comes
    // after the first enabling and before the last, so the tray is free again only when the engine
    // has been told.
    QTest::newRow("accepted, then cancelled")
        << QList<int>{QDialog::Accepted, QDialog::Rejected}
        << QStringList{"disableSysTray",       start,          "disableSysTray", "enableSysTray",
                       "qxAPP_StopDownload()", "enableSysTray"};
    // Same order as for the cancelled download, with the launch of the update in the place of the
    // stop.
    QTest::newRow("accepted, completed")
        << QList<int>{QDialog::Accepted, QDialog::Accepted}
        << QStringList{"disableSysTray",     start,          "disableSysTray", "enableSysTray",
                       "qxAPP_LaunchUpdate", "enableSysTray"};
}

void AbstractMainControllerTest::updateProposal()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, log);
    const controllertest::StandInDialogs standIns;
    const auto controller = makeController();
    controllertest::FlowLog flow;
    flow.follow(controller.data());
    controllertest::ModalSequence modals(answers);
    // The dialogs run nested inside this emit, so the log is complete when it returns.
    emit AppActionController::getInstance()->signal_proposeUpdateDownload();

    QStringList lines = flow.lines();
    // The launch's arguments are the installation's business.
    for (QString& line : lines)
        if (line.startsWith("qxAPP_LaunchUpdate(")) {
            // The path and the other arguments differ between installations. Only the ending ",1)"
            // is checked, then the line is cut to the bare name so that it can be compared with
            // the row's log.
            QVERIFY2(line.endsWith(",1)"), qPrintable(line));
            line = "qxAPP_LaunchUpdate";
        }
    QCOMPARE(lines, log);
    QStringList classes{"qx::view::MessageDialog"};
    if (answers.size() == 2)
        classes << "controllertest::DownloadStandIn";
    QCOMPARE(modals.classes(), classes);
    // One answer means that the question was declined and no download window opened; two answers
    // mean one window.
    QCOMPARE(standIns.downloads, answers.size() - 1);
    if (standIns.downloads == 1) {
        QCOMPARE(standIns.lastDownloadMessage, QString("T(BCKP_UPDATE_DOWNLOADING)"));
        QCOMPARE(standIns.lastDownloadModel, AppActionController::getInstance()->getDownloadUpdateModel());
    }
}

// Two controllers listen to the same proposal. Each question disables the tray once, so the sum of
// both spies counts the questions, whichever controller asked.
void AbstractMainControllerTest::oneUpdateQuestionPerProposal()
{
    const controllertest::StandInDialogs standIns;
    const auto first = makeController();
    const auto second = makeController();
    const QSharedPointer<AppActionController> services = AppActionController::getInstance();
    QSignalSpy firstAsks(first.data(), &AbstractMainController::signal_disableSysTray);
    QSignalSpy secondAsks(second.data(), &AbstractMainController::signal_disableSysTray);

    // A second proposal while the question is open is the same version:
    // dropped.
    controllertest::WhileModal whileOpen([&services] { emit services->signal_proposeUpdateDownload(); },
                                         [] { return true; }, QDialog::Rejected);
    // This emit returns when the question is closed. The second proposal, emitted meanwhile from
    // inside it, must leave the sum at 1.
    emit services->signal_proposeUpdateDownload();
    QVERIFY(whileOpen.doneWhileOpen());
    QCOMPARE(firstAsks.count() + secondAsks.count(), 1);

    // Nothing waits now; a new proposal is asked once more.
    const qx::test::ModalAnswer again = qx::test::autoAnswerNextModal(QDialog::Rejected);
    // The guard is released with the first question's end, so this proposal brings the sum from 1
    // to 2.
    emit services->signal_proposeUpdateDownload();
    QVERIFY(again.answered());
    QCOMPARE(firstAsks.count() + secondAsks.count(), 2);
}

// The controller is handed bare pointers to items the model owns. It has to notice their removal,
// since reading a deleted item would be undefined behaviour.
void AbstractMainControllerTest::selectionInAStandardModel()
{
    const auto controller = makeController();
    QVERIFY(!controller->isSelectedFileIsAFile());
    QCOMPARE(controller->getSelectedFileName(), QString());

    QStandardItemModel model;
    TreeItem* folder = namedItem("Pictures", false);
    TreeItem* file = namedItem("report.pdf", true);
    model.appendRow(folder);
    folder->appendRow(file);
    controller->slot_saveLastSelectedItem(file);
    controller->slot_saveLastListSelectedItems({folder, file});
    QVERIFY(controller->isSelectedFileIsAFile());
    QCOMPARE(controller->getSelectedFileName(), QString("report.pdf"));

    // A row inserted before it: the item is followed.
    folder->insertRow(0, namedItem("a.txt", true));
    // The insertion moved report.pdf from row 0 to row 1, so a selection kept as a row number
    // would name a.txt here.
    QCOMPARE(controller->getSelectedFileName(), QString("report.pdf"));
    QCOMPARE(controller->getLastSelectedItems(), (QList<TreeItem*>{folder, file}));

    // Its row removed (and the item deleted): nothing is selected.
    folder->removeRow(1);
    QVERIFY(!controller->isSelectedFileIsAFile());
    QCOMPARE(controller->getSelectedFileName(), QString());
    // The list loses the deleted file alone; the folder is still in the model and stays selected.
    QCOMPARE(controller->getLastSelectedItems(), (QList<TreeItem*>{folder}));
    // Clearing the model deletes the folder too, so the last entry of the list has to go.
    model.clear();
    QCOMPARE(controller->getLastSelectedItems(), QList<TreeItem*>());

    // Null is a valid argument and means that nothing is selected.
    controller->slot_saveLastSelectedItem(nullptr);
    QCOMPARE(controller->getSelectedFileName(), QString());
}

// For items outside a standard model the controller cannot follow a row. It keeps them only with a
// watched model, and forgets them when that model changes.
void AbstractMainControllerTest::selectionOfAnotherModel()
{
    const auto controller = makeController();
    // The test owns this item for its whole run. The item is therefore still alive when the
    // controller must have forgotten it.
    QScopedPointer<TreeItem> loose(namedItem("notes.txt", true));
    // Without a watched model, an item outside a standard model is not kept.
    controller->slot_saveLastSelectedItem(loose.data());
    QCOMPARE(controller->getSelectedFileName(), QString());

    QStandardItemModel list;
    // This row has no link to the saved item; it is there so that its removal can change the
    // model.
    list.appendRow(new QStandardItem("row"));
    controller->watchItemModel(&list);
    controller->slot_saveLastSelectedItem(loose.data());
    controller->slot_saveLastListSelectedItems({loose.data()});
    QVERIFY(controller->isSelectedFileIsAFile());
    QCOMPARE(controller->getSelectedFileName(), QString("notes.txt"));

    // The watched model changes: its items may be gone.
    list.removeRow(0);
    QCOMPARE(controller->getSelectedFileName(), QString());
    QCOMPARE(controller->getLastSelectedItems(), QList<TreeItem*>());

    // Saved again without a new call of watchItemModel(), as the watch goes on after a change. The
    // clear() that follows resets the model instead of removing a row.
    controller->slot_saveLastSelectedItem(loose.data());
    list.clear();
    QCOMPARE(controller->getSelectedFileName(), QString());
}

void AbstractMainControllerTest::eventsKeepComingWhileADialogIsOpen_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("dialogClass");
    QTest::newRow("fatal message") << "fatal"
                                   << "qx::view::MessageDialog";
    QTest::newRow("visiting notice") << "visit"
                                     << "qx::view::MessageDialog";
    QTest::newRow("update question") << "question"
                                     << "qx::view::MessageDialog";
    QTest::newRow("download window") << "download"
                                     << "controllertest::DownloadStandIn";
}

// Opens one of four dialogs and pushes three engine events while it is open. The poller must
// dispatch them from the dialog's nested event loop, not after its end.
void AbstractMainControllerTest::eventsKeepComingWhileADialogIsOpen()
{
    QFETCH(QString, dialog);
    QFETCH(QString, dialogClass);
    const controllertest::StandInDialogs standIns;
    // The notice needs a foreign host; the other dialogs use this computer so that no notice gets
    // in their way.
    const auto controller = makeController(dialog == "visit" ? "HOST-B" : "HOST-A");
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    c->setupEngine("2");
    const controllertest::DispatchedKinds dispatched;

    // The download window comes after the question, answered at once.
    QScopedPointer<controllertest::ModalSequence> question;
    if (dialog == "download")
        question.reset(new controllertest::ModalSequence({QDialog::Accepted}));
    controllertest::WhileModal whileOpen(
        [] {
            // Pushed once the dialog is open. They must arrive in this order as the kinds 40, 41
            // and 43, and the dialog is rejected when three kinds have been seen.
            qx::fake::pushEvent(L"<event type=\"online_pre_sync_begin\"/>");
            qx::fake::pushEvent(L"<event type=\"online_pre_sync_info\"><count>4</count></event>");
            qx::fake::pushEvent(L"<event type=\"online_backup_begin\"/>");
        },
        [] { return controllertest::DispatchedKinds::kinds().size() >= 3; }, QDialog::Rejected);

    if (dialog == "fatal")
        // Reported once and cleared by the poller: the events flow again.
        qx::fake::setError(qx::fake::Channel::Backup, L"1", L"ERROR", L"[qxBackup_GetEvents] lost");
    else if (dialog == "visit")
        controller->start();
    else
        emit AppActionController::getInstance()->signal_proposeUpdateDownload();
    // The fatal message opens later, from the event loop, so the test waits. In the other cases
    // the dialog has already closed when this line is reached.
    QTRY_VERIFY(whileOpen.doneWhileOpen() || whileOpen.timedOut());
    QVERIFY(!whileOpen.timedOut());
    QCOMPARE(whileOpen.dialogClass(), dialogClass);
    QCOMPARE(dispatched.kinds(), (QList<int>{40, 41, 43}));
    // The fatal end quits by itself and is awaited here, so that it does not run into the next
    // test. In the other cases the poller is stopped by hand.
    if (dialog == "fatal")
        QTRY_VERIFY(gquit);
    else
        c->stopEngine();
}

QX_TEST_CLASS(AbstractMainControllerTest)
#include "AbstractMainControllerTest.moc"
