// The vault main window's controller over the fake engine (texts "T(key)"):
// the ends of an add run from its events, adds held while one runs and sent
// in order, the Stop, refused adds and deletes, the delete
// counter, restore runs (a refused middle item, names that are not one path
// component, folders and files in each other's place), copy's clipboard,
// open's read-only copy and a copy no program opens, the paste road after a
// cut, and the device and online ends it hears without acting.
#include "support/QxTest.h"

#include "VaultListFixtures.h"
#include "branding/TestEdition.h"
#include "controller/MainControllerLockvane.h"
#include "controller/OnlineBackupController.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/InstallPathSingleton.h"
#include "core/QxMimeData.h"
#include "engine/EngineTestSupport.h"
#include "model/BackupProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "model/SyncStartModel.h"
#include "support/ViewSupport.h"
#include "view/vault/ClashQuestion.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

using qx::controller::MainControllerLockvane;
using qx::model::FileListModelLockvane;
using namespace vaultlist;

namespace {

// Shared by the tests and never reset by cleanup; init points it at the fresh folder_ for each
// test. An empty string plays the part of a chooser the user cancelled.
QString s_chosenFolder;

// Takes the place of the folder dialog and ignores both arguments. The reply goes through
// s_chosenFolder, so a test can change it between two commands without installing another chooser.
QString chosenFolder(QWidget*, const QString&)
{
    return s_chosenFolder;
}

// The names of the slots that ran, in the order they ran. It outlives a test, so a test that
// compares it has to clear it first.
QStringList s_heardSlots;

// The questions on taken names: their texts, each answered with s_answer.
QStringList s_questions;
// Neither this nor s_questions is put back by cleanup, so a test that installs answerQuestion must
// set its own reply first and not count on Refuse.
int s_answer = qx::view::ClashQuestion::Refuse;

// Answers in place of showing the dialog: the label's text is kept for the test to compare, and
// the returned value stands for the button the user would have pressed.
int answerQuestion(qx::view::ClashQuestion* question)
{
    s_questions << question->label()->text();
    return s_answer;
}

void heardSlot(const char* slot)
{
    s_heardSlots << QString::fromLatin1(slot);
}

// What openNothing was asked to open. openNothing reports failure for each of them, so an entry
// here means that the controller tried, not that anything opened.
QList<QUrl> s_offeredUrls;

// A desktop that has no program for any file.
bool openNothing(const QUrl& url)
{
    s_offeredUrls << url;
    return false;
}

// Gives the first argument of each recorded call of the function, in call order; for the engine
// calls compared here that is an item's id or a path. An empty list means no call since the last
// clearCalls. The function asked about must take at least one argument.
QStringList callNames(const char* function)
{
    QStringList args;
    for (const qx::fake::Call& call : qx::fake::calls(function))
        args << QString::fromStdWString(call.args.at(0));
    return args;
}

// Ends one item of a restore run with the bare copy_end, with no copy_begin and no fs_event before
// it. The tests that use it thus rely on the end's status alone: COMPLETE or STOPPED.
void copyEnd(bool complete)
{
    deliver({QString("<event type=\"copy_end\"><status>%1</status></event>")
                 .arg(complete ? "COMPLETE" : "STOPPED")});
}

} // namespace

// Qt Test runs init and cleanup around each test slot, and again around each row of a slot that
// has a _data partner. No test therefore sees the controller, model or folder of the one before;
// only the file's static variables carry over.
class MainControllerLockvaneTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void addEndCodes_data();
    void addEndCodes();
    void addsMadeDuringAnAddWaitForItsEnd();
    void theStopForgetsTheHeldAdds();
    void anAddEndsDuringARestoreRun();
    void aRefusedAdd();
    void takenNamesAreAskedAboutAndKeptApart_data();
    void takenNamesAreAskedAboutAndKeptApart();
    void aFolderTheEngineCannotListSendsNothing();
    void deleteCounterWithAnExtraEnd();
    void deleteCancelledOrRefused();
    void copyOfThreeItemsWithTheMiddleOneRefused();
    void namesThatAreNotOneComponent_data();
    void namesThatAreNotOneComponent();
    void restoreToAFolderOverItemsOfTheOtherKind();
    void aRestoreRunNamesWhatFailedAndWhy();
    void returnInTheQuestions_data();
    void returnInTheQuestions();
    void openMakesAReadOnlyCopyAndHandsItOver();
    void withoutAPrivateFolderCopyFailsWhole();
    void openWithNoProgramSaysWhereTheCopyIs();
    void pasteAfterCut();
    void deviceAndOnlineEndsReachSlotsThatDoNothing();

  private:
    void select(const QStringList& names);
    void deliverAdd(const QStringList& events);
    // Made anew by init with a profile named kVault. Signal spies and model_ are taken from this
    // object, so it has to exist before them.
    QSharedPointer<MainControllerLockvane> controller_;
    // The controller's own list and not a second one, so rows selected through it are the rows the
    // controller's commands work on.
    QSharedPointer<FileListModelLockvane> model_;
    // Serves both directions: it holds the files that are dropped for an add, and it is the folder
    // the chooser returns for a restore. The directory is removed along with the object.
    QScopedPointer<QTemporaryDir> folder_;
};

// The order matters: the fake device must run before the controller is built, and the vault's row
// must be read before its content. The five names come back as rows 0 to 4 in the order given, so
// a.txt is row 2, which the double-click tests count on.
void MainControllerLockvaneTest::init()
{
    QVERIFY(startFakeDevice());
    QSharedPointer<qx::model::BackupProfileModel> profile(new qx::model::BackupProfileModel);
    profile->setProfileName(kVault);
    controller_.reset(new MainControllerLockvane(profile));
    model_ = controller_->getFileListModel();
    readFolder(QString(), {kVault});
    readFolder(kVault, {"D", "E", "a.txt", "b.txt", "c.txt"});
    QCOMPARE(model_->rowCount(), 5);
    // The clipboard belongs to the application and not to the controller, so what an earlier copy
    // or cut left there would change which signal a paste sends.
    QApplication::clipboard()->clear();
    qx::test::clearOpenedUrls();
    folder_.reset(new QTemporaryDir);
    MainControllerLockvane::setFolderChooserForTesting(&chosenFolder);
    s_chosenFolder = folder_->path();
    // The restore's names line shows its names.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring key = call.args.at(0);
        if (key == L"QT_QJ_RESTORE_NOT_RESTORED")
            return qx::fake::Answer(L"not restored %1: %2");
        return qx::fake::Answer(L"T(" + key + L")");
    });
    // Comes last so that the reads made by the set-up are not recorded. The tests compare whole
    // call lists, for instance that qxBackup_ReadChildren was called once with the vault's id, and
    // such a list would otherwise start with the set-up's own calls.
    qx::fake::clearCalls();
}

// The four hooks are static and would stay in place for the next test, so they are taken out by
// hand. The controller is let go before the model the test still holds, and the factory is reset
// when both references are gone.
void MainControllerLockvaneTest::cleanup()
{
    MainControllerLockvane::setFolderChooserForTesting(nullptr);
    MainControllerLockvane::setOpenerForTesting(nullptr);
    MainControllerLockvane::setSlotProbeForTesting(nullptr);
    MainControllerLockvane::setQuestionAnswererForTesting(nullptr);
    controller_.reset();
    model_.reset();
    qx::core::ActionControllerLazyFactory::reset();
}

// Selects rows in the order of the names given, not in the order of the list. The tests rely on
// this: selecting a.txt and then D makes the delete requests go out as a.txt, D although D stands
// above it. A name that is not in the list is skipped without a failure, and with no match the
// current item is left as it was.
void MainControllerLockvaneTest::select(const QStringList& names)
{
    QModelIndexList rows;
    for (const QString& name : names)
        for (int row = 0; row < model_->rowCount(); ++row)
            if (model_->data(model_->index(row, 0)).toString() == name)
                rows << model_->index(row, 0);
    model_->slot_filesListSelected(rows);
    if (!rows.isEmpty())
        model_->slot_fileSelected(rows.first());
}

// An add's events as the engine sends them: the begin, each item's status
// ("STATUS name" of a file of the drop folder, whose path is "@" until
// deliverAdd hands them out), the end, then what follows.
QStringList addEvents(const QStringList& items, const QString& status, const QStringList& after = {})
{
    // The line is split at its first space. "BACKINGUP new.txt" gives the status BACKINGUP, the id
    // /NEW.TXT/ and the uri @/new.txt; a name may itself contain spaces, because everything after
    // the first one is kept. An empty item list gives a run that begins and ends without touching
    // a file.
    QStringList events{"<event type=\"sync_begin\"/>"};
    for (const QString& line : items) {
        const QString name = line.section(' ', 1);
        events << QString("<event type=\"sync_item\"><id>/%1/</id><status>%2</status><uri>%3</uri></event>")
                      .arg(name.toUpper(), line.section(' ', 0, 0), "@/" + name.toHtmlEscaped());
    }
    events << QString("<event type=\"sync_end\"><status>%1</status></event>").arg(status);
    return events + after;
}

// Puts the real folder in place of the "@" mark. The detour is needed because a _data slot builds
// its events before init has made folder_, and each row gets a new folder. With /tmp/x as the
// folder, <uri>@/new.txt becomes <uri>/tmp/x/new.txt, escaped for XML.
void MainControllerLockvaneTest::deliverAdd(const QStringList& events)
{
    QStringList named;
    for (const QString& event : events)
        named << QString(event).replace("<uri>@/", "<uri>" + folder_->path().toHtmlEscaped() + "/");
    deliver(named);
}

// Each row gives what is dropped, whether the user stops the add, the engine's events, the
// expected text and whether the drop is reported as successful. Only the row "stored" expects a
// tick.
void MainControllerLockvaneTest::addEndCodes_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<bool>("tick");
    const QString newFile = "new.txt";
    const QStringList added{"BACKINGUP new.txt", "BACKEDUP new.txt"};
    QTest::newRow("stored") << newFile << false << addEvents(added, "COMPLETE") << QString() << true;
    // The user asked for this end, so no message is expected although the item was interrupted and
    // the drop counts as not done. The backup date event after the end must not bring up anything
    // either.
    QTest::newRow("stopped") << newFile << true
                             << addEvents({"BACKINGUP new.txt", "INTERRUPTED new.txt"}, "INTERRUPTED",
                                          {"<event type=\"profile_last_backup_date\"/>"})
                             << QString() << false;
    // The exception arrives after sync_end, yet one single message is expected: the reason first,
    // then the line that the item was not added.
    QTest::newRow("not enough space")
        << newFile << false
        << addEvents({"BACKINGUP new.txt", "ERROR_DISK_FULL new.txt"}, "INTERRUPTED",
                     {"<event type=\"exception\"><exception code=\"28\">full</exception></event>"})
        << "T(BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL)\nT(QT_QJ_ADD_NOT_ADDED)" << false;
    // Here the item itself was reported BACKEDUP, so no status tells of a failed file. The
    // exception after the end is the only source of the reason, and the line about items not added
    // must be missing.
    QTest::newRow("not enough space at the commit")
        << newFile << false
        << addEvents(added, "INTERRUPTED",
                     {"<event type=\"exception\"><exception code=\"28\">full</exception></event>"})
        << "T(BCKP_BACKUP_PANEL_STATUS_ERROR_DISK_FULL)" << false;
    // Same order of events with another exception code, and a message of three lines: the general
    // error, the reason taken from code 30, and the line about the item not added.
    QTest::newRow("read-only")
        << newFile << false
        << addEvents({"BACKINGUP new.txt", "ERROR new.txt"}, "INTERRUPTED",
                     {"<event type=\"exception\"><exception code=\"30\">read-only</exception></event>"})
        << "T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)\nT(QT_QJ_ADD_FAILED_READ_ONLY)\nT(QT_QJ_ADD_NOT_ADDED)" << false;
    // The run as a whole ends COMPLETE, but one item has the status ERROR. The end's status alone
    // must not give the tick; the items' statuses count too.
    QTest::newRow("an item not added")
        << newFile << false << addEvents({"BACKINGUP new.txt", "ERROR new.txt"}, "COMPLETE")
        << "T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)\nT(QT_QJ_ADD_NOT_ADDED)" << false;
    // A URL with a scheme is handed over as it is, and no engine events follow. The controller has
    // to end this add by itself.
    QTest::newRow("from the network") << "smb://server/share/a.txt" << false << QStringList()
                                      << "T(QT_QJ_ERROR_DROPPED_FROM_NETWORK)" << false;
}

// Runs one add from the drop to its end and checks that, whatever the outcome, the wait pop-up is
// shown once and hidden once, the drop is completed once, and the controller is free again.
void MainControllerLockvaneTest::addEndCodes()
{
    QFETCH(QString, dropped);
    QFETCH(bool, stop);
    QFETCH(QStringList, events);
    QFETCH(QString, message);
    QFETCH(bool, tick);
    QSignalSpy shown(controller_.data(), &MainControllerLockvane::signal_showPleaseWait);
    QSignalSpy hidden(controller_.data(), &MainControllerLockvane::signal_hidePleaseWait);
    QSignalSpy completed(controller_.data(), &MainControllerLockvane::signal_dropCompleted);
    QUrl url(dropped);
    // "new.txt" has no scheme and is therefore relative: the test creates an empty file of that
    // name and drops its local URL. The smb address is absolute and skips this, so nothing is
    // created for it.
    if (url.isRelative()) {
        QFile file(folder_->filePath(dropped));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        url = QUrl::fromLocalFile(file.fileName());
    }
    // The drop goes to the subfolder D while the list shows the vault itself. That is why the read
    // expected at the end is of the vault's id and not of D's.
    controller_->slot_addFilesToVault(idOf(kVault + "/D"), {url});
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).value<qx::view::PleaseWaitActionType>(), qx::view::PleaseWaitDrop);
    // The stop is only a request to the engine. The add goes on until the engine's INTERRUPTED end
    // arrives, which the row's events deliver below.
    if (stop) {
        controller_->stopAdding();
        QCOMPARE(qx::fake::calls("qxBackup_SecureStopDroppedItems").size(), 1);
    }
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    // Drops the calls made by the add and the stop, so that the comparison of
    // qxBackup_ReadChildren below sees only the reads that the end of the add causes.
    qx::fake::clearCalls();
    deliverAdd(events);
    // The network's end comes from the event loop.
    QCoreApplication::processEvents();
    // Checks both directions: a row with a text must open a dialog, and a row without one must
    // open none. If one opens unexpectedly, its text is printed with the failure.
    QVERIFY2(answer.answered() == !message.isEmpty(), qPrintable(answer.text()));
    if (!message.isEmpty())
        QCOMPARE(answer.text(), message);
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toBool(), tick);
    // The list read again after every add.
    QCOMPARE(callNames("qxBackup_ReadChildren"), QStringList(idOf(kVault)));
    QVERIFY(!controller_->isAdding());
}

// Shows the queue from both ends: an add made while one runs is counted by heldAdds and not sent,
// and the end of the running add sends the next one. Three adds therefore give one request at
// first, a second after the first end and a third after the second end.
void MainControllerLockvaneTest::addsMadeDuringAnAddWaitForItsEnd()
{
    QSignalSpy completed(controller_.data(), &MainControllerLockvane::signal_dropCompleted);
    QSignalSpy shown(controller_.data(), &MainControllerLockvane::signal_showPleaseWait);
    QStringList sent;
    // The files are empty and are closed when the loop's QFile goes out of scope; they remain on
    // disk, and their paths are used for the drops below.
    for (const QString& name : {"a.bin", "b.bin", "c.bin"}) {
        QFile file(folder_->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        sent << file.fileName();
    }
    // Collects the second argument of the drop calls, which is the request document; the first
    // argument, the target folder's id, is compared separately through callNames.
    const auto requests = [] {
        QStringList documents;
        for (const qx::fake::Call& call : qx::fake::calls("qxBackup_SecureDroppedItems"))
            documents << QString::fromStdWString(call.args.at(1));
        return documents;
    };
    controller_->slot_addFilesToVault(idOf(kVault), {QUrl::fromLocalFile(sent[0])});
    controller_->slot_addFilesToVault(idOf(kVault + "/D"), {QUrl::fromLocalFile(sent[1])});
    controller_->slot_addFilesToVault(idOf(kVault), {QUrl::fromLocalFile(sent[2])});
    QCOMPARE(requests().size(), 1);
    QVERIFY(requests().at(0).contains("a.bin"));
    QCOMPARE(controller_->heldAdds(), 2);
    // The first ends: the second goes, to its own folder.
    deliverAdd(addEvents({"BACKINGUP a.bin", "BACKEDUP a.bin"}, "COMPLETE"));
    // The second request is made while the end of the first is being handled, with no turn of the
    // event loop in between. Its target is D, so a held add keeps its own folder along with its
    // files.
    QCOMPARE(requests().size(), 2);
    QVERIFY(requests().at(1).contains("b.bin"));
    QCOMPARE(callNames("qxBackup_SecureDroppedItems"), QStringList({idOf(kVault), idOf(kVault + "/D")}));
    // An end that is not its own (a restore's) ends nothing.
    copyEnd(true);
    // Still one completed drop, and b.bin's add goes on: a copy_end belongs to the restore side
    // even when no restore runs.
    QCOMPARE(completed.count(), 1);
    deliverAdd(addEvents({"BACKINGUP b.bin", "BACKEDUP b.bin"}, "COMPLETE"));
    QCOMPARE(requests().size(), 3);
    // The third stopped before its first item.
    controller_->stopAdding();
    // The third add was already sent, so nothing was held when it was stopped; it still needs its
    // own end from the engine.
    QCOMPARE(controller_->heldAdds(), 0);
    deliverAdd(addEvents({}, "INTERRUPTED"));
    QCOMPARE(completed.count(), 3);
    // The first two are reported as done. The third, which was stopped and ended without any item,
    // is reported as not done.
    QVERIFY(completed.at(0).at(0).toBool() && completed.at(1).at(0).toBool() && !completed.at(2).at(0).toBool());
    QCOMPARE(shown.count(), 3);
    // An end when no add runs ends nothing.
    deliverAdd(addEvents({"BACKINGUP c.bin", "BACKEDUP c.bin"}, "COMPLETE"));
    QCOMPARE(completed.count(), 3);
}

// The same file is dropped twice, so the second add is held behind the first. After the stop, the
// end of the first must not send the second: one request, one completed drop and no dialog are all
// that may be seen.
void MainControllerLockvaneTest::theStopForgetsTheHeldAdds()
{
    QSignalSpy completed(controller_.data(), &MainControllerLockvane::signal_dropCompleted);
    QFile file(folder_->filePath("a.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    controller_->slot_addFilesToVault(idOf(kVault), {QUrl::fromLocalFile(file.fileName())});
    controller_->slot_addFilesToVault(idOf(kVault), {QUrl::fromLocalFile(file.fileName())});
    controller_->stopAdding();
    QCOMPARE(controller_->heldAdds(), 0);
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted, 500);
    // The engine withdrew it before it ran.
    deliver({"<event type=\"sync_begin\"/>", "<event type=\"sync_end\"><status>INTERRUPTED</status></event>"});
    // One completed signal stands for both drops: the forgotten one is not reported separately.
    deliver({});
    QCOMPARE(completed.count(), 1);
    QVERIFY(!completed.at(0).at(0).toBool());
    QVERIFY(!answer.answered());
    QCOMPARE(qx::fake::calls("qxBackup_SecureDroppedItems").size(), 1);
}

// An add and a restore run can overlap, and each must react to its own end alone. The copy of
// a.txt is started first and left open, the add runs from start to finish inside it, and then the
// copy ends.
void MainControllerLockvaneTest::anAddEndsDuringARestoreRun()
{
    select({"a.txt"});
    controller_->slot_actionCopy();
    QSignalSpy completed(controller_.data(), &MainControllerLockvane::signal_dropCompleted);
    QFile file(folder_->filePath("new.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A running restore does not hold the add back: its events are accepted at once and complete
    // it before the copy has ended.
    controller_->slot_addFilesToVault(idOf(kVault), {QUrl::fromLocalFile(file.fileName())});
    deliverAdd(addEvents({"BACKINGUP new.txt", "BACKEDUP new.txt"}, "COMPLETE"));
    QCOMPARE(completed.count(), 1);
    QVERIFY(completed.at(0).at(0).toBool());
    // Another command meanwhile changes nothing of the restore run.
    qx::fake::clearCalls();
    select({"b.txt"});
    controller_->slot_actionRightClickRestore();
    // While a run is open, a second restore command makes no request at all. The selection moved
    // to b.txt, but the run keeps a.txt, as the clipboard shows after its end.
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList());
    copyEnd(true);
    const QString temporary = qx::core::InstallPathSingleton::getTemporaryRestorePath(false);
    QCOMPARE(QApplication::clipboard()->mimeData()->urls(),
             QList<QUrl>({QUrl::fromLocalFile(temporary + "/a.txt")}));
    QCOMPARE(completed.count(), 1);
}

// The engine refuses the request itself, so no events follow. The error dialog, the hiding of the
// wait pop-up and the unsuccessful end must all come from the answer to the call.
void MainControllerLockvaneTest::aRefusedAdd()
{
    QSignalSpy hidden(controller_.data(), &MainControllerLockvane::signal_hidePleaseWait);
    QSignalSpy completed(controller_.data(), &MainControllerLockvane::signal_dropCompleted);
    qx::fake::setAnswer("qxBackup_SecureDroppedItems",
                        qx::fake::Answer::error(L"65737", L"MEDIUM", L"refused"));
    // Armed before the call because the dialog opens inside the slot, which does not return until
    // it is answered.
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller_->slot_addFilesToVault(idOf(kVault), {QUrl::fromLocalFile(folder_->path())});
    QVERIFY(answer.answered());
    QCOMPARE(answer.text(), QString("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(completed.count(), 1);
    QVERIFY(!completed.at(0).at(0).toBool());
}

void MainControllerLockvaneTest::takenNamesAreAskedAboutAndKeptApart_data()
{
    QTest::addColumn<int>("reply");
    // The <uri>s of the request: "name" or "name as stored name"; none: no request.
    QTest::addColumn<QStringList>("sent");
    // Replace sends the file under its own name with no stored name; other.txt clashes with
    // nothing and goes unchanged in all three rows.
    QTest::newRow("replace") << int(qx::view::ClashQuestion::Replace) << QStringList({"notes.txt", "other.txt"});
    // The number comes from what the vault already has: notes.txt is taken by Notes.TXT and notes
    // (2).txt is taken as well, so the first free name is notes (3).txt.
    QTest::newRow("keep both") << int(qx::view::ClashQuestion::KeepBoth)
                               << QStringList({"notes.txt as notes (3).txt", "other.txt"});
    // Leaving out the clashing file does not give up the whole drop; the other file is still sent.
    QTest::newRow("skip") << int(qx::view::ClashQuestion::Refuse) << QStringList({"other.txt"});
}

// Follows a drop of two files into a folder where one name is taken: the folder is listed once,
// one question is asked, and a single request carries the result. Keeping both is expressed in the
// request by a stored name; the user's file on disk is not renamed.
void MainControllerLockvaneTest::takenNamesAreAskedAboutAndKeptApart()
{
    QFETCH(int, reply);
    QFETCH(QStringList, sent);
    // The vault folder D holds "Notes.TXT" (the vault compares a-z without
    // their case) and "notes (2).txt".
    qx::fake::setAnswer("qxBackup_GetChildren", L"<children><id>X1</id><id>X2</id></children>");
    qx::fake::setAnswer("qxBackup_ReadItems", L"<items><item><name>Notes.TXT</name><leaf>true</leaf></item>"
                                              L"<item><name>notes (2).txt</name><leaf>true</leaf></item></items>");
    QList<QUrl> urls;
    for (const QString& name : {"notes.txt", "other.txt"}) {
        QFile file(folder_->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        urls << QUrl::fromLocalFile(file.fileName());
    }
    // Both variables are shared by the rows, so the questions kept from the row before have to go
    // and the reply has to be this row's.
    s_questions.clear();
    s_answer = reply;
    MainControllerLockvane::setQuestionAnswererForTesting(&answerQuestion);
    controller_->slot_addFilesToVault(idOf(kVault + "/D"), urls);

    QCOMPARE(callNames("qxBackup_GetChildren"), QStringList(idOf(kVault + "/D")));
    QCOMPARE(s_questions, QStringList("T(QT_QJ_ADD_CLASH_FILE)"));
    const std::vector<qx::fake::Call> drops = qx::fake::calls("qxBackup_SecureDroppedItems");
    QCOMPARE(int(drops.size()), 1);
    QDomDocument request;
    QVERIFY(request.setContent(QString::fromStdWString(drops.at(0).args.at(1))));
    QStringList uris;
    // Turns each uri element into a short text for the comparison. A path ending in notes.txt with
    // the attribute storedName="notes (3).txt" becomes "notes.txt as notes (3).txt"; without the
    // attribute the bare file name is used.
    for (QDomElement uri = request.documentElement().firstChildElement("uri"); !uri.isNull();
         uri = uri.nextSiblingElement("uri")) {
        const QString name = QFileInfo(uri.text().trimmed()).fileName();
        uris << (uri.hasAttribute("storedName") ? name + " as " + uri.attribute("storedName") : name);
    }
    QCOMPARE(uris, sent);
    // The user's files as they were.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList({"notes.txt", "other.txt"}));
}

// The target's names must be known before anything is sent, since clashes could not be found
// otherwise. If listing fails, the add ends before it has begun: the error is shown and the drop
// completed without success, but no request is made and the wait pop-up never appears.
void MainControllerLockvaneTest::aFolderTheEngineCannotListSendsNothing()
{
    QSignalSpy shown(controller_.data(), &MainControllerLockvane::signal_showPleaseWait);
    QSignalSpy completed(controller_.data(), &MainControllerLockvane::signal_dropCompleted);
    qx::fake::setAnswer("qxBackup_GetChildren", qx::fake::Answer::error(L"1", L"FATAL", L"no such folder"));
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller_->slot_addFilesToVault(idOf(kVault), {QUrl::fromLocalFile(folder_->path())});
    QVERIFY(answer.answered());
    QCOMPARE(answer.text(), QString("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    QCOMPARE(qx::fake::calls("qxBackup_SecureDroppedItems").size(), std::size_t(0));
    QCOMPARE(shown.count(), 0);
    QCOMPARE(completed.count(), 1);
    QVERIFY(!completed.at(0).at(0).toBool());
    QVERIFY(!controller_->isAdding());
}

// The engine reports one end per deleted item, and the controller counts them. Two items give a
// count of 2; the first end only lowers it, the second hides the pop-up and reads the list again.
// Ends that come before or after this must not move the counter below zero or cause another read.
void MainControllerLockvaneTest::deleteCounterWithAnExtraEnd()
{
    QSignalSpy shown(controller_.data(), &MainControllerLockvane::signal_showPleaseWait);
    QSignalSpy hidden(controller_.data(), &MainControllerLockvane::signal_hidePleaseWait);
    qx::core::BackupActionController* bridge = qx::core::BackupActionController::getInstance().data();
    // An end while nothing is pending: nothing.
    emit bridge->signal_deleteActionDone();
    QCOMPARE(hidden.count(), 0);
    select({"a.txt", "D"});
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller_->slot_actionDelete();
    QCOMPARE(answer.text(), QString("T(QT_BACKUP_BCKP_POP_DELETE_CONFIRM)"));
    // Both requests go out together, without waiting for the first end, and in the order of the
    // selection.
    QCOMPARE(callNames("qxBackup_DeleteItem"), QStringList({idOf(kVault + "/a.txt"), idOf(kVault + "/D")}));
    QCOMPARE(shown.count(), 1);
    emit bridge->signal_deleteActionDone();
    QCOMPARE(hidden.count(), 0);
    QCOMPARE(callNames("qxBackup_ReadChildren"), QStringList());
    emit bridge->signal_deleteActionDone();
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(callNames("qxBackup_ReadChildren"), QStringList(idOf(kVault)));
    // The list was cleared: the selection is gone, and an extra end is
    // nothing.
    emit bridge->signal_deleteActionDone();
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(callNames("qxBackup_ReadChildren").size(), 1);
    QVERIFY(controller_->getLastSelectedItems().isEmpty());
}

// Three ways in which fewer items are deleted than asked for: nothing selected, the question
// declined, and one of two requests refused by the engine.
void MainControllerLockvaneTest::deleteCancelledOrRefused()
{
    QSignalSpy hidden(controller_.data(), &MainControllerLockvane::signal_hidePleaseWait);
    // Nothing selected: no question.
    controller_->slot_actionDelete();
    select({"a.txt", "b.txt"});
    {
        // The inner block ends this helper's life before the next one is armed, so the two cannot
        // compete for the same dialog.
        qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Rejected);
        controller_->slot_actionDelete();
        QVERIFY(answer.answered());
    }
    QCOMPARE(callNames("qxBackup_DeleteItem"), QStringList());
    // b.txt refused: the count is a.txt's alone, the error shown.
    qx::fake::setAnswer("qxBackup_DeleteItem", [](const qx::fake::Call& call) {
        return QString::fromStdWString(call.args.at(0)).contains("b.txt")
                   ? qx::fake::Answer::error(L"65737", L"MEDIUM", L"refused")
                   : qx::fake::Answer(L"");
    });
    // This answers one dialog only, the confirmation. The error dialog comes later in the same
    // slot call and needs a helper of its own.
    qx::test::ModalAnswer confirm = qx::test::autoAnswerNextModal(QDialog::Accepted);
    std::unique_ptr<qx::test::ModalAnswer> error;
    // signal_showPleaseWait comes after the confirmation and before the error, which makes it the
    // moment to arm the second helper. Arming it earlier would let it catch the confirmation.
    connect(controller_.data(), &MainControllerLockvane::signal_showPleaseWait, this, [&error] {
        error.reset(new qx::test::ModalAnswer(qx::test::autoAnswerNextModal(QDialog::Accepted)));
    });
    controller_->slot_actionDelete();
    QCOMPARE(callNames("qxBackup_DeleteItem").size(), 2);
    QVERIFY(error && error->answered());
    QCOMPARE(error->text(), QString("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    // a.txt's delete is still pending, so the pop-up stays. One end is enough to hide it below,
    // which shows that the refused item was not counted.
    QCOMPARE(hidden.count(), 0);
    emit qx::core::BackupActionController::getInstance()->signal_deleteActionDone();
    QCOMPARE(hidden.count(), 1);
}

// A restore run asks for one item at a time and goes to the next when the engine ends the last. A
// refused item gets no end, so the run must step over it at once, and the failure is told only
// when the whole run is over.
void MainControllerLockvaneTest::copyOfThreeItemsWithTheMiddleOneRefused()
{
    qx::fake::setAnswer("qxBackup_StartRestore", [](const qx::fake::Call& call) {
        return QString::fromStdWString(call.args.at(0)).contains("b.txt")
                   ? qx::fake::Answer::error(L"65737", L"MEDIUM", L"refused")
                   : qx::fake::Answer(L"");
    });
    QSignalSpy hidden(controller_.data(), &MainControllerLockvane::signal_hidePleaseWait);
    select({"a.txt", "b.txt", "c.txt"});
    controller_->slot_actionCopy();
    const QString temporary = qx::core::InstallPathSingleton::getTemporaryRestorePath(false);
    QVERIFY(QFileInfo(temporary).isDir());
    // Only the first item is requested; the other two wait for its end.
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList(idOf(kVault + "/a.txt")));
    // The list moves on meanwhile: the run keeps what it copied.
    model_->setCurrentDirectory(idOf(kVault + "/D"));
    readFolder(kVault + "/D", {"z.txt"});
    // This one end makes two requests: b.txt is refused on the spot, so c.txt follows while the
    // same event is being handled.
    copyEnd(true);
    QCOMPARE(callNames("qxBackup_StartRestore"),
             QStringList({idOf(kVault + "/a.txt"), idOf(kVault + "/b.txt"), idOf(kVault + "/c.txt")}));
    // Only the earlier copies in the private folder are deleted first.
    QCOMPARE(callNames("qxBackup_DeleteFileOrFolder"),
             QStringList({temporary + "/a.txt", temporary + "/b.txt", temporary + "/c.txt"}));
    // c.txt is still on its way, so neither the pop-up is hidden nor the message shown until the
    // next end.
    QCOMPARE(hidden.count(), 0);
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    copyEnd(true);
    QCOMPARE(answer.text(),
             QString("T(QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR)\nnot restored 1: b.txt"));
    QCOMPARE(hidden.count(), 1);
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QCOMPARE(data->urls(), QList<QUrl>({QUrl::fromLocalFile(temporary + "/a.txt"),
                                        QUrl::fromLocalFile(temporary + "/c.txt")}));
    // The clipboard carries the vault ids beside the file URLs, and both lists leave out b.txt.
    // They have to name the same items, or an internal paste would differ from one on the desktop.
    QCOMPARE(qx::core::QxMimeData::idsOf(*data),
             QStringList({idOf(kVault + "/a.txt"), idOf(kVault + "/c.txt")}));
    // The format of GNOME's file manager: the first line is the action and the URLs follow, one to
    // a line, with no line break after the last.
    QCOMPARE(QString::fromUtf8(data->data("x-special/gnome-copied-files")),
             "copy\n" + QUrl::fromLocalFile(temporary + "/a.txt").toString() + "\n" +
                 QUrl::fromLocalFile(temporary + "/c.txt").toString());
    // A late end of nothing changes nothing.
    copyEnd(true);
    QCOMPARE(hidden.count(), 1);
}

void MainControllerLockvaneTest::namesThatAreNotOneComponent_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("..") << "..";
    QTest::newRow("a/b") << "a/b";
    QTest::newRow("empty") << "";
}

// Puts a single row with the bad name into the list and restores it. The name would become part of
// a path on disk, so it must be rejected before the engine is asked, before anything is deleted
// and before anything is left in the chosen folder.
void MainControllerLockvaneTest::namesThatAreNotOneComponent()
{
    QFETCH(QString, name);
    readFolder(kVault, {"D"});
    // The engine's row named as the case says.
    const QString parent = idOf(kVault).toHtmlEscaped();
    // The list is asked to read again first, and the events below are the answer to that read;
    // they replace the row D.
    model_->getFileList();
    deliver(
        {QString("<event type=\"read_item_begin\" parentId=\"%1\"/>").arg(parent),
         QString("<event type=\"read_item_info\" parentId=\"%1\"><items><item><id>%1x/</id><name>%2</name>"
                 "<parent>%1</parent><leaf>true</leaf><uri>/x</uri></item></items></event>")
             .arg(parent, name.toHtmlEscaped()),
         QString("<event type=\"read_item_end\" parentId=\"%1\"/>").arg(parent)});
    QCOMPARE(model_->rowCount(), 1);
    model_->slot_filesListSelected({model_->index(0, 0)});
    model_->slot_fileSelected(model_->index(0, 0));
    qx::fake::clearCalls();
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller_->slot_actionRightClickRestore();
    QCOMPARE(answer.text(),
             "T(QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR)\nnot restored 1: " + name);
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList());
    QCOMPARE(callNames("qxBackup_DeleteFileOrFolder"), QStringList());
    // Hidden entries are included so that a leftover working folder with a leading dot would be
    // noticed as well.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// What is already in the chosen folder wins when its kind differs from the vault item's. Such
// items are sorted out before the run starts, so of the four selected only c.txt reaches the
// engine.
void MainControllerLockvaneTest::restoreToAFolderOverItemsOfTheOtherKind()
{
    // A file named as the folder D, a folder named as the file a.txt, and
    // a link in place of b.txt: none is requested, none deleted.
    QFile blocker(folder_->filePath("D"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("mine");
    blocker.close();
    QVERIFY(QDir(folder_->path()).mkdir("a.txt"));
    // The link points at the file D. If it were followed, b.txt would look like an ordinary file
    // that may be replaced.
    QVERIFY(QFile::link(folder_->filePath("D"), folder_->filePath("b.txt")));
    select({"D", "a.txt", "b.txt", "c.txt"});
    controller_->slot_actionRightClickRestore();
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList(idOf(kVault + "/c.txt")));
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    copyEnd(true);
    // c.txt, which the fake engine never writes, cannot be placed either.
    QCOMPARE(answer.text(),
             QString("T(QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR)\n"
                     "not restored 4: D, a.txt, b.txt, ...\nT(QT_QJ_RESTORE_FAILED_OTHER_KIND)"));
    QCOMPARE(callNames("qxBackup_DeleteFileOrFolder"), QStringList());
    // The user's file still has its content and the folder a.txt is still a folder, so the refused
    // items were not touched on disk.
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), QByteArray("mine"));
    QVERIFY(QFileInfo(folder_->filePath("a.txt")).isDir());
    // Cancelled chooser: nothing.
    s_chosenFolder.clear();
    // The four items are still selected, so the missing request below comes from the empty folder
    // name and not from an empty selection.
    qx::fake::clearCalls();
    controller_->slot_actionRightClickRestore();
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList());
}

namespace {

// The restore of each item as the engine reports it, by the item's name:
// the file written into the folder it was asked for, then its events.
QString s_stagedInto;

// The id is the same in each of these events, so the item an event speaks of can be told only from
// its path. The path is escaped, as a name may hold characters that XML reserves.
QString fsEvent(const QString& status, const QString& path)
{
    return QString("<event type=\"fs_event\"><id>x</id><status>%1</status><uri>%2</uri></event>")
        .arg(status, path.toHtmlEscaped());
}

// Gives the engine's reason for a failure as a number. The text "why" is fixed and appears in none
// of the expected messages, so the reasons shown must come from the code.
QString restoreException(int code)
{
    return QString("<event type=\"exception\"><exception code=\"%1\">why</exception></event>").arg(code);
}

} // namespace

// Drives a run of five items with the engine's full events and real files. The engine writes into
// the folder named in its request, and the controller then places the result in the chosen folder,
// so both the message and the files on disk are checked.
void MainControllerLockvaneTest::aRestoreRunNamesWhatFailedAndWhy()
{
    // Remembers the folder of the latest request. The next request is made while the previous end
    // is handled, so s_stagedInto has to be read anew for each item's events.
    qx::fake::setAnswer("qxBackup_StartRestore", [](const qx::fake::Call& call) {
        s_stagedInto = QString::fromStdWString(call.args.at(1));
        return qx::fake::Answer(L"");
    });
    select({"a.txt", "b.txt", "c.txt", "D", "E"});
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    controller_->slot_actionRightClickRestore();
    const QString begin = "<event type=\"copy_begin\"/>";
    const QString end = "<event type=\"copy_end\"><status>COMPLETE</status></event>";
    // a.txt comes back; b.txt meets a full drive; c.txt's stored content is
    // damaged; D ends with an exception and no failed status; E comes back.
    QVERIFY(qx::test::writeFile(s_stagedInto + "/a.txt", "a"));
    deliver({begin, fsEvent("COPYING", s_stagedInto + "/a.txt"), fsEvent("COPIED", s_stagedInto + "/a.txt"),
             end});
    deliver({begin, fsEvent("COPYING", s_stagedInto + "/b.txt"),
             fsEvent("NOT_COPIED", s_stagedInto + "/b.txt"), restoreException(28), end});
    deliver({begin, fsEvent("COPYING", s_stagedInto + "/c.txt"),
             fsEvent("NOT_COPIED", s_stagedInto + "/c.txt"), restoreException(92), end});
    // No fs_event comes for D, only the exception. It is still named among the failed items, but
    // code 5 adds no line of its own to the message, unlike 28 and 92.
    deliver({begin, restoreException(5), end});
    QVERIFY(QDir().mkpath(s_stagedInto + "/E"));
    QVERIFY(qx::test::writeFile(s_stagedInto + "/E/e.txt", "e"));
    deliver(
        {begin, fsEvent("COPIED", s_stagedInto + "/E"), fsEvent("COPIED", s_stagedInto + "/E/e.txt"), end});
    QVERIFY(answer.answered());
    QCOMPARE(answer.text(), QString("T(QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR)\n"
                                    "not restored 3: b.txt, c.txt, D\n"
                                    "T(QT_QJ_RESTORE_FAILED_NO_SPACE)\nT(QT_QJ_RESTORE_FAILED_DAMAGED)"));
    // Compares everything below the chosen folder, so a partial b.txt or c.txt or a forgotten
    // working file would show up here.
    QCOMPARE(qx::test::filesAndContentsBelow(folder_->path()), QStringList({"E/e.txt=e", "a.txt=a"}));

    // Parts of a folder that cannot be placed are named by their path below
    // the chosen folder: a link and a folder where the vault's files go.
    qx::fake::clearCalls();
    // Sets up the second run in the E that the first one restored: a folder stands where the vault
    // has the file sub.txt, and a link to a.txt stands where it has link.txt.
    QVERIFY(QDir().mkpath(folder_->filePath("E/sub.txt")));
    QVERIFY(QFile::link(folder_->filePath("a.txt"), folder_->filePath("E/link.txt")));
    select({"E"});
    qx::test::ModalAnswer second = qx::test::autoAnswerNextModal(QDialog::Accepted);
    // E now exists in the chosen folder, so the restore asks about the name. Replace lets the run
    // go on into the existing folder, and the clashes inside it are then met one by one.
    s_answer = qx::view::ClashQuestion::Replace;
    MainControllerLockvane::setQuestionAnswererForTesting(&answerQuestion);
    controller_->slot_actionRightClickRestore();
    QVERIFY(QDir().mkpath(s_stagedInto + "/E"));
    QVERIFY(qx::test::writeFile(s_stagedInto + "/E/e.txt", "e"));
    QVERIFY(qx::test::writeFile(s_stagedInto + "/E/sub.txt", "vault sub"));
    QVERIFY(qx::test::writeFile(s_stagedInto + "/E/link.txt", "vault link"));
    deliver({begin, fsEvent("COPIED", s_stagedInto + "/E"), end});
    QVERIFY(second.answered());
    QCOMPARE(second.text(),
             QString("T(QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR)\n"
                     "not restored 2: E/link.txt, E/sub.txt\nT(QT_QJ_RESTORE_FAILED_OTHER_KIND)"));
    // The link is still a link, and the file it points to still holds "a". Writing through the
    // link would have put "vault link" into a.txt, outside the item being restored.
    QVERIFY(QFileInfo(folder_->filePath("E/link.txt")).isSymLink());
    QCOMPARE(qx::test::readFile(folder_->filePath("a.txt")), QByteArray("a"));
}

// The expected button differs by direction: Return keeps both when files come out of the vault,
// and replaces or merges when they go in.
void MainControllerLockvaneTest::returnInTheQuestions_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answer");
    QTest::newRow("a restore: keep both") << "restore" << int(qx::view::ClashQuestion::KeepBoth);
    QTest::newRow("an add of a file: replace") << "file" << int(qx::view::ClashQuestion::Replace);
    QTest::newRow("an add of a folder: merge") << "folder" << int(qx::view::ClashQuestion::Replace);
}

// Shows the real dialogs, without answerQuestion, and presses Return without choosing a button, so
// the result is that of the button the dialog offers by default.
void MainControllerLockvaneTest::returnInTheQuestions()
{
    QFETCH(QString, question);
    QFETCH(int, answer);
    QScopedPointer<qx::view::ClashQuestion> asked(
        question == "restore"
            ? MainControllerLockvane::makeRestoreClashQuestion({"a.txt"})
            : MainControllerLockvane::makeAddClashQuestion("a", question == "folder", "a (2)"));
    // exec blocks until the dialog is closed, so the key press is queued beforehand and runs
    // inside the dialog's own event loop. If no widget has the focus, the key goes to the dialog
    // itself.
    QTimer::singleShot(0, asked.data(), [&] {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused != nullptr ? focused : asked.data(), Qt::Key_Return);
    });
    QCOMPARE(asked->exec(), answer);
}

// Opening goes through three stages: the notice that the copy is read-only, the restore into the
// private folder, and the hand-over to the desktop once the engine has ended. Each stage is
// checked for what must not have happened yet.
void MainControllerLockvaneTest::openMakesAReadOnlyCopyAndHandsItOver()
{
    const QString temporary = qx::core::InstallPathSingleton::getTemporaryRestorePath(false);
    // The engine writes the copy.
    qx::fake::setAnswer("qxBackup_StartRestore", [temporary](const qx::fake::Call&) {
        QDir().mkpath(temporary);
        QFile copy(temporary + "/a.txt");
        copy.open(QIODevice::WriteOnly);
        copy.write("plain");
        return qx::fake::Answer(L"");
    });
    // The selection is on b.txt while the double click is on a.txt: the clicked row decides what
    // is opened.
    select({"b.txt"});
    {
        // The notice closed without OK: nothing.
        qx::test::ModalAnswer notice = qx::test::autoAnswerNextModal(0);
        model_->slot_doubleClicked(model_->index(2, 0)); // a.txt
        QCOMPARE(notice.text(), QString("T(QT_QJ_POP_READONLY)"));
    }
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList());
    qx::test::ModalAnswer notice = qx::test::autoAnswerNextModal(QDialog::Accepted);
    model_->slot_doubleClicked(model_->index(2, 0));
    QVERIFY(notice.answered());
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList(idOf(kVault + "/a.txt")));
    // The request is out but the engine has not ended, so the file may be incomplete and must not
    // be handed over yet.
    QVERIFY(qx::test::openedUrls().isEmpty());
    copyEnd(true);
    QCOMPARE(qx::test::openedUrls(), QList<QUrl>({QUrl::fromLocalFile(temporary + "/a.txt")}));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(temporary + "/a.txt").constData(), &status), 0);
    // Only the owner may read, and nobody may write. The mask also covers the set-id and sticky
    // bits, so none of these may be set either.
    QCOMPARE(status.st_mode & 07777, mode_t(0400));
    // A failed restore opens nothing and says so.
    qx::test::clearOpenedUrls();
    qx::test::ModalAnswer again = qx::test::autoAnswerNextModal(QDialog::Accepted);
    model_->slot_doubleClicked(model_->index(2, 0));
    // Armed after the double click, whose notice the helper before has already answered; this one
    // is left for the failure message.
    qx::test::ModalAnswer failure = qx::test::autoAnswerNextModal(QDialog::Accepted);
    copyEnd(false);
    QCOMPARE(failure.text(), QString("T(QT_BACKUP_BCKP_G_TARGET_NOT_FOUND)"));
    QVERIFY(qx::test::openedUrls().isEmpty());
}

// With no place for the copies, the copy command must fail for all items at once: nothing
// requested, nothing deleted and no file URLs on the clipboard.
void MainControllerLockvaneTest::withoutAPrivateFolderCopyFailsWhole()
{
    // No candidate of the private folder can be made.
    const QStringList names = {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME"};
    QList<QByteArray> saved;
    for (const QString& name : names) {
        saved << qgetenv(qPrintable(name));
        // /dev/null is not a directory, so no folder can be made below it, not even by a
        // privileged user. XDG_RUNTIME_DIR is emptied instead.
        qputenv(qPrintable(name), name == "XDG_RUNTIME_DIR" ? QByteArray() : QByteArray("/dev/null/none"));
    }
    // A folder may still be found by another way on some machines. The checks run only if there is
    // none, and the test is otherwise skipped at the end.
    const bool none = qx::core::InstallPathSingleton::getTemporaryRestorePath(false).isEmpty();
    if (none) {
        select({"a.txt"});
        qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
        controller_->slot_actionCopy();
        QCOMPARE(
            answer.text(),
            QString("T(QT_BACKUP_BCKP_RESTORE_PANEL_RESTORE_COMPLETE_WITH_ERROR)\nnot restored 1: a.txt"));
        QCOMPARE(callNames("qxBackup_StartRestore"), QStringList());
        QCOMPARE(callNames("qxBackup_DeleteFileOrFolder"), QStringList());
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data == nullptr || !data->hasUrls());
    }
    // The environment belongs to the whole process, so it is put back before the skip, which
    // leaves the function at once.
    for (int i = 0; i < names.size(); ++i)
        qputenv(qPrintable(names.at(i)), saved.at(i));
    if (!none)
        QSKIP("a private temporary folder is found all the same");
}

// The restore succeeds but the desktop refuses the file. The user is told the full path of the
// copy, so the copy has to stay where it is.
void MainControllerLockvaneTest::openWithNoProgramSaysWhereTheCopyIs()
{
    const QString temporary = qx::core::InstallPathSingleton::getTemporaryRestorePath(false);
    qx::fake::setAnswer("qxBackup_StartRestore", [temporary](const qx::fake::Call&) {
        QDir().mkpath(temporary);
        QFile copy(temporary + "/a.txt");
        copy.open(QIODevice::WriteOnly);
        copy.write("plain");
        return qx::fake::Answer(L"");
    });
    // The catalogue's text has the copy's place in it.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        const std::wstring key = call.args.at(0);
        return qx::fake::Answer(key == L"QT_QJ_POP_NO_PROGRAM_TO_OPEN" ? L"No program: %1"
                                                                       : L"T(" + key + L")");
    });
    MainControllerLockvane::setOpenerForTesting(&openNothing);
    s_offeredUrls.clear();
    QSignalSpy hidden(controller_.data(), &MainControllerLockvane::signal_hidePleaseWait);
    qx::test::ModalAnswer notice = qx::test::autoAnswerNextModal(QDialog::Accepted);
    model_->slot_doubleClicked(model_->index(2, 0)); // a.txt
    QVERIFY(notice.answered());
    qx::test::ModalAnswer warning = qx::test::autoAnswerNextModal(QDialog::Accepted);
    copyEnd(true);
    QCOMPARE(s_offeredUrls, QList<QUrl>({QUrl::fromLocalFile(temporary + "/a.txt")}));
    QVERIFY(warning.answered());
    // The path is compared in the platform's own notation, as a user would read it, whereas the
    // URL offered to the opener is built from the plain path.
    QCOMPARE(warning.text(), "No program: " + QDir::toNativeSeparators(temporary + "/a.txt"));
    // The pop-up went before the warning; the copy stays, read-only.
    QCOMPARE(hidden.count(), 1);
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(temporary + "/a.txt").constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0400));
}

// The clipboard decides which signal a paste sends: without vault ids it is signal_paste, with
// them signal_pasteInternal. The clipboard is empty for the first paste and holds two ids after
// the cut.
void MainControllerLockvaneTest::pasteAfterCut()
{
    QSignalSpy paste(controller_.data(), &MainControllerLockvane::signal_paste);
    QSignalSpy internal(controller_.data(), &MainControllerLockvane::signal_pasteInternal);
    controller_->slot_actionPaste();
    QCOMPARE(paste.count(), 1);
    select({"a.txt", "D"});
    controller_->slot_actionCut();
    QCOMPARE(qx::core::QxMimeData::idsOf(*QApplication::clipboard()->mimeData()),
             QStringList({idOf(kVault + "/a.txt"), idOf(kVault + "/D")}));
    // A cut puts only the ids on the clipboard and restores no files, unlike a copy.
    QCOMPARE(callNames("qxBackup_StartRestore"), QStringList());
    controller_->slot_actionPaste();
    controller_->slot_actionPaste();
    // Pasting does not use up the cut: the ids are still there for the second paste, which goes
    // the same way.
    QCOMPARE(internal.count(), 2);
    QCOMPARE(paste.count(), 1);
}

// The probe proves that the two signals are connected; the spies, the empty call record and the
// unchanged row count prove that hearing them has no effect.
void MainControllerLockvaneTest::deviceAndOnlineEndsReachSlotsThatDoNothing()
{
    MainControllerLockvane::setSlotProbeForTesting(&heardSlot);
    s_heardSlots.clear();
    QSignalSpy shown(controller_.data(), &MainControllerLockvane::signal_showPleaseWait);
    QSignalSpy hidden(controller_.data(), &MainControllerLockvane::signal_hidePleaseWait);
    QSignalSpy completed(controller_.data(), &MainControllerLockvane::signal_dropCompleted);
    // The device's change comes through the event loop.
    emit qx::core::BackupActionController::getInstance()->signal_devicePlugged(true);
    // Nothing has been heard right after the emit, so the device signal is queued. The next line
    // waits for it, while the online signal further down is heard at once.
    QVERIFY(s_heardSlots.isEmpty());
    QTRY_COMPARE(s_heardSlots, QStringList({"slot_devicePlugged"}));
    emit qx::controller::OnlineBackupController::getInstance()->signal_onlineBackupEnded();
    QCOMPARE(s_heardSlots, QStringList({"slot_devicePlugged", "slot_checkOnlineBackupEnd"}));
    QCOMPARE(shown.count() + hidden.count() + completed.count(), 0);
    // Asks for the calls of all functions together. The record was emptied at the end of init, so
    // a single engine call made by either slot would show.
    QVERIFY(qx::fake::calls().empty());
    QCOMPARE(model_->rowCount(), 5);
}

QX_TEST_CLASS(MainControllerLockvaneTest)
#include "MainControllerLockvaneTest.moc"
