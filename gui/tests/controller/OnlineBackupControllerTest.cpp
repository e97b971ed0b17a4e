// The online account controller over the fake engine: the engine's online
// events delivered by the backup controller's poller, in the vault and the
// online test editions: the login and creation ends, the online backup's
// counters and errors, the start condition, the terms country list, logout,
// the account space, and the events that keep coming while its dialogs are
// open.
#include "controller/ControllerTestSupport.h"
#include "support/BackupCalls.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "branding/TestEdition.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/AppActionController.h"
#include "model/EventLoggerItemModel.h"
#include "parser/EventParser.h"

#include <QSignalSpy>
#include <QTest>

#include <qxBackup.h>

using qx::controller::BackupProgress;
using qx::controller::OnlineBackupController;
using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::lastRequestType_t;
using qx::fake::Answer;

namespace {

// An empty password leaves the attribute out altogether, which is how the rows build an account
// without a stored password. The providerID is fixed at 2, so a profile that started with 1 shows
// whether the account in the event was taken over.
QString onlineAccount(const QString& password)
{
    return "<profile><profileinfo><online login=\"alice@example.com\" providerID=\"2\" "
           "onlineBackupAuto=\"true\"" +
           (password.isEmpty() ? QString() : " password=\"" + password + "\"") + "/></profileinfo></profile>";
}

// Hands one event to the poller and lets it dispatch.
void deliverOnline(const QString& event)
{
    // The fake engine queues wide strings, so the event text is converted here and the tests can
    // write plain QString XML.
    qx::fake::pushEvent(event.toStdWString());
    // Calling the timer's slot directly runs the handlers inside this call, without waiting for a
    // timer. When it returns, the handling is over and can be checked at once; if a handler opens
    // a modal dialog, the call does not return until that dialog has closed.
    BackupActionController::getInstance()->slot_pollerTimer();
}

// Feeds the events straight into a BackupProgress of its own, without the poller or the
// controller, so the counting rules are tested apart from the signals and the profile.
BackupProgress progressAfter(const QStringList& events)
{
    BackupProgress progress;
    for (const QString& text : events) {
        QDomDocument document;
        document.setContent(text);
        const QDomElement event = document.documentElement();
        // The type attribute goes through the action controller's own mapping, so the rows can use
        // the engine's event names instead of request numbers.
        progress.processEvent(event, BackupActionController::mapCallerToRequestType(event.attribute("type")));
    }
    return progress;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as each plain test, so every row
// starts with a reset fake engine and controller. The class has Q_OBJECT inside a .cpp file, which
// is why the generated .moc file is included at the end.
class OnlineBackupControllerTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void loginEnd_data();
    void loginEnd();
    void creationEnd_data();
    void creationEnd();
    void progressCounters_data();
    void progressCounters();
    void onlineBackupFromBeginToEnd();
    void eventLogCountsWithTheControllersCounters();
    void readyForOnlineBackup_data();
    void readyForOnlineBackup();
    void backupErrorWords_data();
    void backupErrorWords();
    void termsAnswers_data();
    void termsAnswers();
    void termsNotAskedWhileAnErrorIsPending();
    void logoutInOrder();
    void spaceEventSavesTheProfile();
    void eventsKeepComingWhileADialogIsOpen_data();
    void eventsKeepComingWhileADialogIsOpen();

  private:
    // Made anew by init(); the tests switch its vault and online flags before they trigger
    // anything whose outcome depends on the edition.
    QSharedPointer<edition::TestEdition> m_edition;
    // The instance from getInstance(), not one owned by the test alone, so its state has to be
    // reset explicitly and not just released.
    QSharedPointer<OnlineBackupController> m_controller;
};

// The fake engine and the factory are reset before the controller is fetched, and the edition is
// in place by then too. The recorded calls are cleared last, so that tests counting engine calls,
// such as the two about the terms, do not count what the setup caused.
void OnlineBackupControllerTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    m_edition = edition::makeTest();
    m_controller = OnlineBackupController::getInstance();
    // QVERIFY leaves the function on failure, so the reset below is not reached with a null
    // pointer.
    QVERIFY(!m_controller.isNull());
    m_controller->resetForTesting();
    qx::fake::clearCalls();
}

void OnlineBackupControllerTest::cleanup()
{
    // Puts a null profile into the login model, so the profile one row opened is not still the
    // current one in the next.
    qx::model::ModelLazyFactory::getLoginProfileModel()->setProfile(
        QSharedPointer<qx::model::ProfileModel>());
    ActionControllerLazyFactory::reset();
    // The controller is reset through the pointer before the pointer is cleared; the other way
    // round would dereference null.
    m_controller->resetForTesting();
    m_controller.clear();
}

void OnlineBackupControllerTest::loginEnd_data()
{
    QTest::addColumn<bool>("vault");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("dialog");

    // The last two figures, 100 used and 2000 in total, are not in the login event. They come from
    // the answer loginEnd() sets for qxBackup_OnlineGetAccountSpace, so they also prove that the
    // space was fetched before the profile was saved.
    const QString saved = "save(alice@example.com,ENC,100,2000)";
    const QString savedNoPwd = "save(alice@example.com,,100,2000)";
    QTest::newRow("success, online edition") << false << "2"
                                             << "<status>SUCCESS</status>" + onlineAccount("ENC") << 1 << true
                                             << QStringList{"qxBackup_OnlineGetAccountSpace()", saved,
                                                            "onlineLoginSuccess", "switchOnlineState(true,0)"}
                                             << "";
    // Compared with the online edition's row, onlineLoginSuccess is absent. The profile starts
    // with provider 1 here and must end with the 2 from the event's account.
    QTest::newRow("success, vault edition")
        << true << "1"
        << "<status>SUCCESS</status>" + onlineAccount("ENC") << 1 << true
        << QStringList{"qxBackup_OnlineGetAccountSpace()", saved, "switchOnlineState(true,0)"} << "";
    // A SUCCESS status alone does not make the user logged in: without a password in the account,
    // the profile is saved and onlineLoginSuccess is still signalled, but the state is switched to
    // false.
    QTest::newRow("success without a stored password")
        << false << "2"
        << "<status>SUCCESS</status>" + onlineAccount("") << 1 << false
        << QStringList{"qxBackup_OnlineGetAccountSpace()", savedNoPwd, "onlineLoginSuccess",
                       "switchOnlineState(false,0)"}
        << "";
    // The refusals have their own numbers in switchOnlineState: 12 for expired, 13 for full, 14
    // for a wrong password and 15 for a missing account. The result line comes before the switch
    // in each of them.
    QTest::newRow("expired") << true << "2"
                             << "<status>ACCOUNT_EXPIRED</status>" << 1 << false
                             << QStringList{"result(ACCOUNT_EXPIRED)", "switchOnlineState(false,12)"}
                             << "QT_BACKUP_BCKP_ONLINE_POPUP_ACCOUNT_EXPIRED";
    QTest::newRow("full") << false << "2"
                          << "<status>ACCOUNT_FULL</status>" << 1 << false
                          << QStringList{"result(ACCOUNT_FULL)", "switchOnlineState(false,13)"}
                          << "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED";
    // This status opens no dialog and gives no result line; it is reported by its own signal and
    // by state 8.
    QTest::newRow("server unreachable")
        << true << "2"
        << "<status>SERVER_UNREACHEABLE</status>" << 1 << false
        << QStringList{"serverUnreachable", "switchOnlineState(false,8)"} << "";
    QTest::newRow("invalid password") << true << "2"
                                      << "<status>INVALID_PWD</status>" << 1 << false
                                      << QStringList{"result(INVALID_PWD)", "switchOnlineState(false,14)"}
                                      << "QT_SYNC_MAIN_INVALID_PASSWORD";
    // The event is the same as in the row above; only the provider stored in the profile differs.
    // With 1, the migration dialog is asked for in place of the message, and the state carries 0
    // instead of 14.
    QTest::newRow("invalid password, former service")
        << true << "1"
        << "<status>INVALID_PWD</status>" << 1 << false
        << QStringList{"displayMigrationDialog", "switchOnlineState(false,0)"} << "";
    // The result carries a text key here and not the status word itself, and no message box opens,
    // unlike for an expired or full account.
    QTest::newRow("no account") << false << "2"
                                << "<status>NO_EXIST</status>" << 1 << false
                                << QStringList{"result(QT_BACKUP_BCKP_ONLINE_ACCOUNT_NOT_EXIST)",
                                               "switchOnlineState(false,15)"}
                                << "";
    // As with the wrong password, provider 1 turns the refusal into the migration dialog and state
    // 0.
    QTest::newRow("no account, former service")
        << false << "1"
        << "<status>NO_EXIST</status>" << 1 << false
        << QStringList{"displayMigrationDialog", "switchOnlineState(false,0)"} << "";
    // Accepting the terms does not log in by itself: the state is still switched to false with 18.
    // The difference from closing the dialog is the slaAccepted line.
    QTest::newRow("terms accepted") << true << "2"
                                    << "<status>WAITING_FOR_SLA</status>" << 1 << false
                                    << QStringList{"slaDialogShown", "slaAccepted(FR)",
                                                   "switchOnlineState(false,18)"}
                                    << "terms";
    // With answer 0 the dialog was shown but slaAccepted must not follow; the state is the same 18
    // as after accepting.
    QTest::newRow("terms closed") << true << "2"
                                  << "<status>WAITING_FOR_SLA</status>" << 0 << false
                                  << QStringList{"slaDialogShown", "switchOnlineState(false,18)"} << "terms";
    QTest::newRow("failed") << false << "2"
                            << "<status>FAILED</status>" << 1 << false
                            << QStringList{"result(QT_BACKUP_BCKP_ONLINE_POPUP_AUTH_FAILED)",
                                           "switchOnlineState(false,0)"}
                            << "";
    // An event without a status element must end exactly as the FAILED row does, and not be taken
    // for a success.
    QTest::newRow("no status") << true << "2"
                               << "<code>3</code>" << 1 << false
                               << QStringList{"result(QT_BACKUP_BCKP_ONLINE_POPUP_AUTH_FAILED)",
                                              "switchOnlineState(false,0)"}
                               << "";
}

// Opens a profile with an old password, starts a login, then delivers the end event and compares
// what followed. The recorder is attached after loginFromGui(), so the rows list what the end
// event causes and not what the login's start does.
void OnlineBackupControllerTest::loginEnd()
{
    QFETCH(bool, vault);
    QFETCH(QString, provider);
    QFETCH(QString, status);
    QFETCH(int, answer);
    QFETCH(bool, logged);
    QFETCH(QStringList, log);
    QFETCH(QString, dialog);
    // The two flags are kept opposite, so each row runs in exactly one of the two editions.
    m_edition->vault = vault;
    m_edition->online = !vault;
    // Has to live until the end of the test, because the terms dialog is opened from within
    // deliverOnline() further down.
    const controllertest::StandInDialogs standIns;
    const auto profile = controllertest::openProfile("HOST-A", "alice@example.com", "OLD");
    profile->setProviderID(provider);
    // The element names are all lower case here, as in the online_space event; the report during a
    // backup writes usedOnlineSpace. XML names are case-sensitive, so the two spellings cannot be
    // swapped.
    qx::fake::setAnswer("qxBackup_OnlineGetAccountSpace",
                        Answer(L"<event type=\"online_space\"><usedonlinespace>100</usedonlinespace>"
                               L"<totalonlinespace>2000</totalonlinespace></event>"));
    m_controller->loginFromGui(true);
    controllertest::FlowLog flow;
    flow.follow(m_controller.data());
    // Armed before the event is delivered, since a modal dialog would otherwise block inside
    // deliverOnline() with nobody to answer it.
    const qx::test::ModalAnswer modal = qx::test::autoAnswerNextModal(answer);

    deliverOnline("<event type=\"online_set_credential_end_event\">" + status + "</event>");

    QCOMPARE(flow.lines(), log);
    QCOMPARE(m_controller->getIsLogged(), logged);
    // Works both ways: a missing dialog fails the row, and so does an unexpected one where the row
    // names none.
    QCOMPARE(modal.answered(), !dialog.isEmpty());
    if (dialog == "terms")
        QCOMPARE(modal.className(), QString("controllertest::TermsStandIn"));
    else if (!dialog.isEmpty())
        QVERIFY2(modal.text().contains("T(" + dialog + ")"), qPrintable(modal.text()));
    // In the successful rows the account from the event overwrites the profile's provider, for
    // example 1 becoming 2 in the vault row.
    if (status.contains("SUCCESS"))
        QCOMPARE(profile->getProviderID(), QString("2"));
}

// The content goes inside the end event. The login and password columns are what the open profile
// must hold afterwards: both empty after a failure, the event's account after a success.
void OnlineBackupControllerTest::creationEnd_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");

    // Code 4 is passed on as the state number and has a text of its own.
    QTest::newRow("address taken") << "<status>FAILED</status><errorCode>4</errorCode>"
                                   << QStringList{"result(QT_OB_EMAIL_ALREADY_EXIST)",
                                                  "switchOnlineState(false,4)"}
                                   << ""
                                   << "";
    // Code 8 gives two lines before the state: noConnection first, then the result with its text.
    QTest::newRow("no connection") << "<status>FAILED</status><errorCode>8</errorCode>"
                                   << QStringList{"noConnection", "result(QT_BACKUP_ONLINE_DOWN)",
                                                  "switchOnlineState(false,8)"}
                                   << ""
                                   << "";
    QTest::newRow("another code") << "<status>FAILED</status><errorCode>12</errorCode>"
                                  << QStringList{"result(QT_BACKUP_BCKP_ONLINE_CREATION_FAILED)",
                                                 "switchOnlineState(false,7)"}
                                  << ""
                                  << "";
    // A failure without a code is handled like an unknown one such as 12: the general text and
    // state 7.
    QTest::newRow("no code") << "<status>FAILED</status>"
                             << QStringList{"result(QT_BACKUP_BCKP_ONLINE_CREATION_FAILED)",
                                            "switchOnlineState(false,7)"}
                             << ""
                             << "";
    // Created: the account data are stored, the logged state waits for the
    // login that follows.
    QTest::newRow("success") << "<status>SUCCESS</status>" + onlineAccount("NEW")
                             << QStringList{"result(SUCCESS)"} << "alice@example.com"
                             << "NEW";
}

// The begin event is delivered first, as in a real creation, and must add no line, since the rows
// hold just what the end event produces.
void OnlineBackupControllerTest::creationEnd()
{
    QFETCH(QString, content);
    QFETCH(QStringList, log);
    QFETCH(QString, login);
    QFETCH(QString, password);
    // The typed values differ from both expected outcomes, so a profile that was left untouched
    // cannot pass for one that was emptied or filled from the account.
    const auto profile = controllertest::openProfile("HOST-A", "typed@example.com", "typed");
    controllertest::FlowLog flow;
    flow.follow(m_controller.data());
    deliverOnline("<event type=\"create_online_account_begin_event\"/>");
    deliverOnline("<event type=\"create_online_account_end_event\">" + content + "</event>");
    // Nothing saved: the creation's outcome stays in the open profile.
    QCOMPARE(flow.lines(), log);
    QCOMPARE(profile->getOnlineLogin(), login);
    QCOMPARE(profile->getOnlinePwd(), password);
    QVERIFY(!m_controller->getIsLogged());
}

// The rows fix which events move which counter. Max comes from the pre-sync info alone, the others
// from the item events, and the last column is the error flag as 0 or 1, not a number of failures.
void OnlineBackupControllerTest::progressCounters_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QList<int>>("counts"); // max, processed, backed up, failed
    // Builds an item event with the given status; the id is the same in all of them, so two
    // BACKEDUP events for id 1 still count as two.
    const auto item = [](const QString& status) {
        return "<event type=\"online_backup_item_event\"><id>1</id><status>" + status + "</status></event>";
    };
    const QString info = "<event type=\"online_pre_sync_info\"><count>7</count></event>";
    // These four states mean the item is still being worked on, so processed stays at 0 while max
    // keeps the 7 from the info event.
    QTest::newRow("in-progress states count nothing")
        << QStringList{info, item("BACKINGUP"), item("UPDATING"), item("DELETING"), item("MOVING")}
        << QList<int>{7, 0, 0, 0};
    // Without an info event max stays 0, so processed can be larger than max. Code that subtracts
    // the two has to expect that.
    QTest::newRow("backed up") << QStringList{item("BACKEDUP"), item("BACKEDUP")} << QList<int>{0, 2, 2, 0};
    QTest::newRow("error") << QStringList{item("ERROR")} << QList<int>{0, 1, 0, 1};
    // A status that is neither in progress, BACKEDUP nor ERROR counts as processed but as neither
    // backed up nor failed; a missing status does the same.
    QTest::newRow("another word") << QStringList{item("SKIPPED")} << QList<int>{0, 1, 0, 0};
    QTest::newRow("no status") << QStringList{"<event type=\"online_backup_item_event\"/>"}
                               << QList<int>{0, 1, 0, 0};
    // The second info event has no count and sets max from 7 back to 0; the earlier value is not
    // kept.
    QTest::newRow("count missing") << QStringList{info, "<event type=\"online_pre_sync_info\"/>"}
                                   << QList<int>{0, 0, 0, 0};
    QTest::newRow("count not a number")
        << QStringList{"<event type=\"online_pre_sync_info\"><count>many</count></event>"}
        << QList<int>{0, 0, 0, 0};
    // A pre-sync begin clears max and the error flag along with the counters: 7, 2, 1, 1 becomes
    // 0, 0, 0, 0.
    QTest::newRow("a new run starts from nothing")
        << QStringList{info, item("ERROR"), item("BACKEDUP"), "<event type=\"online_pre_sync_begin\"/>"}
        << QList<int>{0, 0, 0, 0};
    // The count of 3 in the pre-sync end event must not replace the 7 from the info event, and the
    // end of the backup leaves the counters readable.
    QTest::newRow("other kinds change nothing")
        << QStringList{info, item("BACKEDUP"), "<event type=\"online_backup_end\"/>",
                       "<event type=\"online_pre_sync_end\"><count>3</count></event>"}
        << QList<int>{7, 1, 1, 0};
}

void OnlineBackupControllerTest::progressCounters()
{
    QFETCH(QStringList, events);
    QFETCH(QList<int>, counts);
    const BackupProgress progress = progressAfter(events);
    // The outer parentheses are needed because the preprocessor would otherwise take the commas
    // inside the braces as separate arguments of QCOMPARE.
    QCOMPARE((QList<int>{progress.maxToProcessCount(), progress.processedCount(), progress.backedupCount(),
                         int(progress.hasError())}),
             counts);
}

// Plays a whole run through the poller and checks the three things it feeds: the controller's
// counters, the space figures in the profile, and the order of signals and saves.
void OnlineBackupControllerTest::onlineBackupFromBeginToEnd()
{
    const auto profile = controllertest::openProfile("HOST-A", "alice@example.com", "ENC");
    controllertest::FlowLog flow;
    flow.follow(m_controller.data());
    // The pointer is taken before the run and read after it, so the controller must keep one
    // BackupProgress and update it in place. Replacing the object for a new run would leave
    // holders of the pointer with the old one.
    const BackupProgress* progress = m_controller->getBackupProgress();
    QCOMPARE(progress, m_controller->getBackupProgress());
    QSignalSpy space(profile.data(), &qx::model::BackupProfileModel::signal_updateOnlineSpace);

    deliverOnline("<event type=\"online_pre_sync_begin\"/>");
    deliverOnline("<event type=\"online_pre_sync_info\"><count>2</count></event>");
    deliverOnline("<event type=\"online_backup_item_event\"><status>BACKEDUP</status></event>");
    deliverOnline(
        "<event type=\"online_backup_info\"><percent>50</percent><usedOnlineSpace>300</usedOnlineSpace>"
        "<totalOnlineSpace>900</totalOnlineSpace></event>");
    QCOMPARE(profile->getUsedOnlineSpace(), QString("300"));
    QCOMPARE(profile->getTotalOnlineSpace(), QString("900"));
    // Both figures arrive in one report, and the profile must signal them once, not once for each.
    QCOMPARE(space.count(), 1);
    // A report without figures keeps the profile's.
    deliverOnline("<event type=\"online_backup_info\"><percent>60</percent></event>");
    QCOMPARE(profile->getTotalOnlineSpace(), QString("900"));
    deliverOnline("<event type=\"online_backup_item_event\"><status>ERROR</status></event>");
    deliverOnline("<event type=\"online_backup_end\"><status>0</status></event>");
    deliverOnline("<event type=\"online_vault_end\"/>");
    // Both saves carry 300 and 900 although the last report had no figures, so what is saved comes
    // from the profile and not from the latest event.
    QCOMPARE(flow.lines(), QStringList({"onlineBackupStarted", "save(alice@example.com,ENC,300,900)",
                                        "onlineBackupEnded", "save(alice@example.com,ENC,300,900)"}));
    // The end events do not clear the counters. Of the two items announced, one was backed up and
    // one failed, so both count as processed and the error flag stays set.
    QCOMPARE(progress->maxToProcessCount(), 2);
    QCOMPARE(progress->processedCount(), 2);
    QCOMPARE(progress->backedupCount(), 1);
    QVERIFY(progress->hasError());
}

// The parser is given no counters, so the figures in its text have to come from the run delivered
// through the poller just before.
void OnlineBackupControllerTest::eventLogCountsWithTheControllersCounters()
{
    deliverOnline("<event type=\"online_pre_sync_begin\"/>");
    deliverOnline("<event type=\"online_pre_sync_info\"><count>5</count></event>");
    deliverOnline("<event type=\"online_backup_item_event\"><status>BACKEDUP</status></event>");
    deliverOnline("<event type=\"online_backup_item_event\"><status>ERROR</status></event>");
    QDomDocument document;
    // This event is parsed but not delivered, so it does not count itself. With 5 announced and 2
    // processed, 3 remain, and 1 was backed up; had it been delivered as well, the line would say
    // 2 and 2.
    document.setContent(QString("<event type=\"online_backup_item_event\"><status>BACKEDUP</status>"
                                "<uri>/home/a.txt</uri></event>"));
    const auto line =
        qx::parser::EventParser::parse(document.documentElement(), qx::core::REQ_ONLINE_BACKUP_ITEM);
    QVERIFY(!line.isNull());
    // One backed up, three of five left.
    QCOMPARE(line->message(), QString("1 T(QT_BACKUP_BCKP_EVENTLOGGER_FILE_BACKED_UP), "
                                      "3 T(QT_BACKUP_BCKP_EVENTLOGGER_FILE_REMAINING)"));
}

// A forced start needs the same host and a stored password, nothing else. Otherwise a connection
// is needed too, and outside the vault edition the automatic backup must also be on. Each row that
// is not ready has a single needed condition missing, with the rest met, so a failure points at
// one rule.
void OnlineBackupControllerTest::readyForOnlineBackup_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("vault");
    QTest::addColumn<bool>("sameHost");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("ready");
    //                                      force  vault  host   logged conn   auto   ready
    QTest::newRow("forced") << true << false << true << true << false << false << true;
    QTest::newRow("forced, vault") << true << true << true << true << false << false << true;
    QTest::newRow("forced, other host") << true << false << false << true << true << true << false;
    QTest::newRow("forced, not logged") << true << true << true << false << true << true << false;
    QTest::newRow("vault") << false << true << true << true << true << false << true;
    QTest::newRow("vault, not connected") << false << true << true << true << false << true << false;
    QTest::newRow("vault, other host") << false << true << false << true << true << true << false;
    QTest::newRow("vault, not logged") << false << true << true << false << true << true << false;
    QTest::newRow("other") << false << false << true << true << true << true << true;
    QTest::newRow("other, automatic off") << false << false << true << true << true << false << false;
    QTest::newRow("other, not connected") << false << false << true << true << false << true << false;
    QTest::newRow("other, other host") << false << false << false << true << true << true << false;
    QTest::newRow("other, not logged") << false << false << true << false << true << true << false;
}

// Checks the condition first on its own, then through a real start request before and after the
// controller has been logged in.
void OnlineBackupControllerTest::readyForOnlineBackup()
{
    QFETCH(bool, force);
    QFETCH(bool, vault);
    QFETCH(bool, sameHost);
    QFETCH(bool, logged);
    QFETCH(bool, connected);
    QFETCH(bool, automatic);
    QFETCH(bool, ready);
    m_edition->vault = vault;
    // The logged column is played by the stored password, and the host column by a profile that
    // belongs to HOST-B instead of HOST-A.
    const auto profile =
        controllertest::openProfile(sameHost ? "HOST-A" : "HOST-B", "alice@example.com", logged ? "ENC" : "");
    profile->setAutoOnlineBackup(automatic);
    // The program's own wiring of the connection status is the application
    // controller's; here the slot is reached as it will be.
    if (connected)
        QVERIFY(QMetaObject::invokeMethod(m_controller.data(), "slot_internetConnected"));
    // This can already be true although no login event has arrived: the check looks at the
    // profile's stored password, not at getIsLogged().
    QCOMPARE(m_controller->readyForOnlineBackup(force), ready);
    QCOMPARE(m_controller->isVisitPc(), !sameHost);

    // The start condition also needs the controller's own logged state.
    qx::fake::clearCalls();
    BackupActionController::getInstance()->startOnlineBackupRequest(force);
    // Holds in all rows, the forced and ready ones included, because the controller has not been
    // logged in yet.
    QCOMPARE(qx::fake::calls("qxBackup_StartSync").size(), std::size_t(0));
    // For a row that is not logged, the success event carries an account without a password, so
    // the controller stays logged out and the profile's password stays empty.
    deliverOnline("<event type=\"online_set_credential_end_event\"><status>SUCCESS</status>" +
                  onlineAccount(logged ? "ENC" : "") + "</event>");
    // The account in the event says onlineBackupAuto="true", so the row's own value is set again;
    // "other, automatic off" relies on it being false at the start below.
    profile->setAutoOnlineBackup(automatic);
    // Drops the calls made while handling the login, such as fetching the space, so the comparison
    // sees just the start request.
    qx::fake::clearCalls();
    BackupActionController::getInstance()->startOnlineBackupRequest(force);
    QCOMPARE(qx::test::backupCalls({"qxBackup_GetLastError"}),
             ready ? QStringList{"qxBackup_StartSync(online)"} : QStringList());
}

// The online column picks the edition, with vault as its opposite. The message is the text key
// expected in the dialog, empty where none may open, and the password is what the profile must
// hold afterwards.
void OnlineBackupControllerTest::backupErrorWords_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("password");

    // A lost connection is no reason to log out: the stored password stays in both editions. They
    // differ in how the user hears of it, by a signal in the online edition and by a message box
    // in the vault edition.
    QTest::newRow("no connection, online edition") << true << 8 << QStringList{"noConnection"} << ""
                                                   << "ENC";
    QTest::newRow("no connection, vault edition")
        << false << 8 << QStringList{} << "QT_BACKUP_BCKP_ONLINE_WARNING_NO_INTERNET_CONNECTION"
        << "ENC";
    // A full account is reported but the user stays logged in, so nothing is saved and the state
    // is not switched.
    QTest::newRow("account full") << false << 769 << QStringList{"result(ACCOUNT_FULL)"}
                                  << "QT_BACKUP_BCKP_ONLINE_POPUP_QUOTA_EXCEEDED"
                                  << "ENC";
    // Here the password is dropped and the profile saved with empty figures before the result is
    // reported. The state number is 9, while the same refusal at login gives 12.
    QTest::newRow("account expired") << false << 6
                                     << QStringList{"save(alice@example.com,,0,0)",
                                                    "switchOnlineState(false,9)", "result(ACCOUNT_EXPIRED)"}
                                     << "QT_BACKUP_BCKP_ONLINE_POPUP_ACCOUNT_EXPIRED"
                                     << "";
    // A code without its own handling also drops the password, but reports through the result
    // alone and opens no dialog.
    QTest::newRow("unknown code") << true << 12
                                  << QStringList{"save(alice@example.com,,0,0)", "switchOnlineState(false,9)",
                                                 "result(QT_BACKUP_BCKP_ONLINE_POPUP_AUTH_FAILED)"}
                                  << ""
                                  << "";
}

void OnlineBackupControllerTest::backupErrorWords()
{
    QFETCH(bool, online);
    QFETCH(int, code);
    QFETCH(QStringList, log);
    QFETCH(QString, message);
    QFETCH(QString, password);
    m_edition->online = online;
    m_edition->vault = !online;
    const auto profile = controllertest::openProfile("HOST-A", "alice@example.com", "ENC");
    controllertest::FlowLog flow;
    flow.follow(m_controller.data());
    const qx::test::ModalAnswer modal = qx::test::autoAnswerNextModal(QDialog::Accepted);
    // The code sits in an error element inside the event, unlike the errorCode element of the
    // creation's end event.
    deliverOnline(
        QString("<event type=\"online_backup_error\"><error><code>%1</code></error></event>").arg(code));
    QCOMPARE(flow.lines(), log);
    QCOMPARE(modal.answered(), !message.isEmpty());
    if (!message.isEmpty())
        QVERIFY2(modal.text().contains("T(" + message + ")"), qPrintable(modal.text()));
    QCOMPARE(profile->getOnlinePwd(), password);
    // The login name survives even where the password is dropped.
    QCOMPARE(profile->getOnlineLogin(), QString("alice@example.com"));
}

// The entries are written as code=name in the order of the answer. The error column makes the
// engine's export fail instead of returning the answer.
void OnlineBackupControllerTest::termsAnswers_data()
{
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("entries");

    // The note element between the two countries must be skipped without ending the list.
    QTest::newRow("two countries, another element between")
        << false
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result><sla country=\"FR\">France</sla>"
           "<note>x</note><sla country=\"DE\">Deutschland</sla></result>"
        << QStringList{"FR=France", "DE=Deutschland"};
    // A country without a code is still listed, with an empty code.
    QTest::newRow("no code") << false << "<result><sla>Nowhere</sla></result>" << QStringList{"=Nowhere"};
    QTest::newRow("none") << false << "<result/>" << QStringList{};
    // The text breaks off after a readable first country, yet nothing of it may be kept: an answer
    // that is not well formed gives an empty list.
    QTest::newRow("not XML") << false << "<result><sla country=\"FR\">France" << QStringList{};
    // The country is well formed but under another root element than result, so it is not taken.
    QTest::newRow("no result") << false << "<countries><sla country=\"FR\">France</sla></countries>"
                               << QStringList{};
    QTest::newRow("the export's failure") << true << "" << QStringList{};
}

void OnlineBackupControllerTest::termsAnswers()
{
    QFETCH(bool, error);
    QFETCH(QString, answer);
    QFETCH(QStringList, entries);
    // Puts in a country no row expects, so that a list emptied by a bad answer can be told from
    // one that was never touched. The spy is created afterwards and does not count this load.
    m_controller->loadSLAList("<result><sla country=\"XX\">Before</sla></result>");
    qx::fake::setAnswer("qxBackup_OnlineGetSLACountryList",
                        error ? Answer::error(L"1", L"FATAL", L"Can't list countries")
                              : Answer(answer.toStdWString()));
    QSignalSpy changed(m_controller.data(), &OnlineBackupController::signal_slaListChanged);

    // On the engine's start and on a proxy change alike.
    for (int round = 1; round <= 2; ++round) {
        if (round == 1)
            emit BackupActionController::getInstance()->signal_engineStarted();
        else
            emit qx::core::AppActionController::getInstance()->signal_proxyChanged();
        QStringList seen;
        for (const qx::core::onlineCountry& country : m_controller->getCountries4SLAList())
            seen << country.code + "=" + country.name;
        QCOMPARE(seen, entries);
        // The signal must come once per round, the second time too, although the same answer
        // leaves the list as it was.
        QCOMPARE(changed.count(), round);
        // The failing export leaves an error on the backup channel; it must have been taken off by
        // now, or it would be reported for some later, unrelated call.
        QCOMPARE(qx::test::pendingBackupError(), QString());
    }
    QCOMPARE(qx::fake::calls("qxBackup_OnlineGetSLACountryList").size(), std::size_t(2));
}

// While an error waits on the backup channel the countries are not requested: the list keeps its
// one entry, no change is signalled, and the earlier failure can still be read.
void OnlineBackupControllerTest::termsNotAskedWhileAnErrorIsPending()
{
    m_controller->loadSLAList("<result><sla country=\"FR\">France</sla></result>");
    qx::fake::setError(qx::fake::Channel::Backup, L"3", L"ERROR", L"earlier failure");
    QSignalSpy changed(m_controller.data(), &OnlineBackupController::signal_slaListChanged);
    emit BackupActionController::getInstance()->signal_engineStarted();
    QCOMPARE(qx::fake::calls("qxBackup_OnlineGetSLACountryList").size(), std::size_t(0));
    QCOMPARE(m_controller->getCountries4SLAList().size(), 1);
    QCOMPARE(changed.count(), 0);
    QVERIFY(qx::test::pendingBackupError().contains("earlier failure"));

    // Asked again at the next start, once the error is gone.
    qxBackup_ClearLastError();
    emit BackupActionController::getInstance()->signal_engineStarted();
    QCOMPARE(qx::fake::calls("qxBackup_OnlineGetSLACountryList").size(), std::size_t(1));
    // No answer was set for this test, so the one country loaded at the start gives way to an
    // empty list, and that counts as a change.
    QCOMPARE(m_controller->getCountries4SLAList().size(), 0);
    QCOMPARE(changed.count(), 1);
}

void OnlineBackupControllerTest::logoutInOrder()
{
    const auto profile = controllertest::openProfile("HOST-A", "alice@example.com", "ENC");
    // The controller's logged state comes from the login event, so opening a profile with a
    // password is not enough to have something to log out from.
    deliverOnline("<event type=\"online_set_credential_end_event\"><status>SUCCESS</status>" +
                  onlineAccount("ENC") + "</event>");
    QVERIFY(m_controller->getIsLogged());
    // Figures other than zero are set so that the 0,0 in the expected save proves they were
    // cleared.
    profile->setUsedOnlineSpace("5");
    profile->setTotalOnlineSpace("10");
    controllertest::FlowLog flow;
    flow.follow(m_controller.data());
    m_controller->logout();
    // The password and the figures are gone before the state is saved; the
    // login stays for the form to offer again.
    QCOMPARE(flow.lines(), QStringList({"qxBackup_StopSync(online)", "save(alice@example.com,,0,0)",
                                        "switchOnlineState(false,0)", "onlineLogout"}));
    QVERIFY(!m_controller->getIsLogged());
    // Despite its name, getLoggedAccount() must still return the address after the logout.
    QCOMPARE(m_controller->getLoggedAccount(), QString("alice@example.com"));
}

// The recorder is not attached to the controller here; saves are recorded without that, and the
// save is the one effect to check.
void OnlineBackupControllerTest::spaceEventSavesTheProfile()
{
    const auto profile = controllertest::openProfile("HOST-A", "alice@example.com", "ENC");
    controllertest::FlowLog flow;
    // The total is 2 to the power of 33, too large for a 32-bit integer, so it would come out
    // wrong if it passed through one on its way to the profile.
    deliverOnline("<event type=\"online_space\"><usedonlinespace>4096</usedonlinespace>"
                  "<totalonlinespace>8589934592</totalonlinespace></event>");
    QCOMPARE(flow.lines(), QStringList({"save(alice@example.com,ENC,4096,8589934592)"}));
    QCOMPARE(profile->getTotalOnlineSpace(), QString("8589934592"));
}

// The kind is the number the trigger is dispatched as, 39 for the login's end and 46 for a backup
// error, and it is compared with the recorded dispatches.
void OnlineBackupControllerTest::eventsKeepComingWhileADialogIsOpen_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<int>("kind");
    QTest::newRow("quota message")
        << "<event type=\"online_set_credential_end_event\"><status>ACCOUNT_FULL</status>"
           "</event>"
        << "qx::view::MessageDialog" << 39;
    QTest::newRow("terms dialog")
        << "<event type=\"online_set_credential_end_event\"><status>WAITING_FOR_SLA</status></event>"
        << "controllertest::TermsStandIn" << 39;
    QTest::newRow("no connection message")
        << "<event type=\"online_backup_error\"><error><code>8</code></error></event>"
        << "qx::view::MessageDialog" << 46;
}

// The trigger opens a dialog inside its own handler, and the events pushed meanwhile must be
// dispatched from within the dialog's event loop, before that handler has returned.
void OnlineBackupControllerTest::eventsKeepComingWhileADialogIsOpen()
{
    QFETCH(QString, trigger);
    QFETCH(QString, dialogClass);
    QFETCH(int, kind);
    // Needed for the no-connection row, since the online edition answers code 8 with a signal and
    // would open no dialog.
    m_edition->vault = true;
    const controllertest::StandInDialogs standIns;
    controllertest::openProfile("HOST-A", "alice@example.com", "ENC");
    const QSharedPointer<BackupActionController> c = BackupActionController::getInstance();
    // While the dialog is open the test makes no call to the poller, so polling has to be running
    // for the pushed events to be fetched.
    c->setupEngine("2");
    const controllertest::DispatchedKinds dispatched;
    controllertest::FlowLog flow;
    flow.follow(m_controller.data());

    // Meanwhile: a run begins, and the same trigger comes again.
    const std::wstring repeat = trigger.toStdWString();
    // Takes three parts: what to do once the dialog is open, the condition to wait for, and the
    // answer that then closes it. The text is captured by value, so the first part does not depend
    // on a local variable.
    controllertest::WhileModal whileOpen(
        [repeat] {
            qx::fake::pushEvent(L"<event type=\"online_pre_sync_begin\"/>");
            qx::fake::pushEvent(L"<event type=\"online_pre_sync_info\"><count>4</count></event>");
            qx::fake::pushEvent(repeat);
        },
        [this] {
            // Three dispatches are the run's begin, its info and the repeated trigger; the first
            // trigger is not among them, as its handler is still waiting for the dialog. The max
            // of 4 shows that the info event was really processed and not just fetched.
            return controllertest::DispatchedKinds::kinds().size() >= 3 &&
                   m_controller->getBackupProgress()->maxToProcessCount() == 4;
        },
        QDialog::Accepted);
    // Returns when the dialog has been answered and closed, so all the checks come after the
    // nested dispatching.
    deliverOnline(trigger);
    // Comes before the checks because a failing one leaves the function at once, and polling would
    // then go on into the next row.
    c->stopEngine();

    QVERIFY(!whileOpen.timedOut());
    QCOMPARE(whileOpen.dialogClass(), dialogClass);
    // The condition must have been met with the dialog still open; events that were handled after
    // it closed would not do.
    QVERIFY(whileOpen.doneWhileOpen());
    // Each once, in engine order; the trigger's own handling ended last,
    // when its dialog closed.
    QCOMPARE(dispatched.kinds(), (QList<int>{40, 41, kind, kind}));
    // The repeat did not open a second dialog over the first; the run's
    // start was announced once.
    QCOMPARE(flow.lines().count("onlineBackupStarted"), 1);
}

QX_TEST_CLASS(OnlineBackupControllerTest)
#include "OnlineBackupControllerTest.moc"
