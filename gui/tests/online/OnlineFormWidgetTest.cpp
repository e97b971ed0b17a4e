// The online account form over the fake engine in the shipped edition, with
// a settings file of its own: the field check, what is sent (trimmed, the
// provider switched first), the outcome words of the online account
// controller, the waiting state with its one wait cursor, the terms link,
// Return and Enter, the texts.
#include "online/OnlineTestSupport.h"
#include "settings/SettingsSupport.h"
#include "support/ChildWidget.h"
#include "support/QxTest.h"
#include "support/ViewSupport.h"

#include "core/AppActionController.h"
#include "core/DesktopSettings.h"
#include "view/online/OnlineFormWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <thread>

using qx::controller::OnlineBackupController;
using qx::core::DesktopSettings;
using qx::test::child;
using qx::view::OnlineFormWidget;

namespace {

// In the form's list index 0 stands for no country, so FR is index 1 and DE index 2. The tests
// choose by these numbers, and adding a country in front would shift them.
const char kCountries[] =
    "<result><sla country=\"FR\">France</sla><sla country=\"DE\">Germany</sla></result>";
// The tests compare these calls with their arguments, in the order they were made and not in the
// order of this list.
const QStringList kSent = {"qxBackup_OnlineCreateAccount", "qxBackup_OnlineSetCredential",
                           "qxBackup_OnlineSetProvider"};

// country is an index in the form's list, not a country code. tick asks for one click on the terms
// box, which is not the same as asking for a ticked box.
struct Fields {
    QString email, password, confirmation;
    int country;
    bool tick;
};

// The country has to be set before the click, because the terms box takes no click while no
// country is chosen.
void fill(OnlineFormWidget& form, const Fields& f)
{
    child<QLineEdit>(form, "emailLineEdit")->setText(f.email);
    child<QLineEdit>(form, "passwordLineEdit")->setText(f.password);
    child<QLineEdit>(form, "confirmPasswordLineEdit")->setText(f.confirmation);
    child<QComboBox>(form, "countriesList")->setCurrentIndex(f.country);
    // A click toggles. Filling a form a second time with tick set would remove the tick, so a test
    // that sends twice fills once and calls validate() for the later round.
    if (f.tick)
        child<QCheckBox>(form, "acceptEulaCheck")->click();
    // As the typing pause would.
    QMetaObject::invokeMethod(&form, "slot_validateForm");
}

// The slot runs at once in this thread, so its answer is there when the call returns. It also
// updates the message and the button as a side effect, which some tests want more than the answer.
bool validate(OnlineFormWidget& form)
{
    bool result = false;
    QMetaObject::invokeMethod(&form, "slot_validateForm", Q_RETURN_ARG(bool, result));
    return result;
}

// The message shown (empty when hidden), the button, the terms box.
QString look(const OnlineFormWidget& form)
{
    // isVisibleTo() asks whether the label would show if the form did, so the result does not
    // depend on the form itself being on screen.
    const QLabel* message = child<QLabel>(form, "errorMsgLabel");
    const QCheckBox* box = child<QCheckBox>(form, "acceptEulaCheck");
    // A creation form ready to send reads "[] button box+ticked"; a login form with a bad address
    // reads "[T(QT_SYNC_INVALID_EMAIL_FORMAT)] no-button no-box". A box counts as usable when it
    // is both enabled and checkable.
    return QString("[%1] %2 %3%4")
        .arg(message->isVisibleTo(&form) ? message->text() : QString())
        .arg(child<QPushButton>(form, "createPushButton")->isEnabled() ? "button" : "no-button")
        .arg(box->isEnabled() && box->isCheckable() ? "box" : "no-box")
        .arg(box->isChecked() ? "+ticked" : "");
}

// "pw1|" means the password is kept and the confirmation is empty; "|" means both are empty.
QString passwords(const OnlineFormWidget& form)
{
    return child<QLineEdit>(form, "passwordLineEdit")->text() + "|" +
           child<QLineEdit>(form, "confirmPasswordLineEdit")->text();
}

// This stands in for the controller's answer. The tests check the form on the very next line, so
// they rely on the form's slots having run when the emit returns.
void result(const QString& word)
{
    emit OnlineBackupController::getInstance()->signal_onlineCreateLoginAccountResult(word);
}

// The callback is called from another thread, as an engine would do. Joining keeps the text alive
// for as long as the callback runs, but the new provider can be readable later than that, so
// callers wait for it with QTRY_COMPARE.
void announceProvider(const QString& provider)
{
    std::thread engine([provider] {
        const std::wstring text =
            ("<event type=\"online_provider\"><onlineProvider>" + provider + "</onlineProvider></event>")
                .toStdWString();
        qx::core::AppActionController::eventCallback(text.c_str(), nullptr);
    });
    engine.join();
}

// All that a creation needs, so a form filled with it passes the check. Country 2 is DE, which is
// why the expected calls carry DE.
const Fields kCreation = {"alice@example.com", "pw1", "pw1", 2, true};

} // namespace

class OnlineFormWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    // Both run around each test function and around each row of a table, so every row gets a fresh
    // directory, controller state and profile.
    void init();
    void cleanup();

    void fieldChecks_data();
    void fieldChecks();
    void theTermsBoxNeedsAClickAfterTheCountry();
    void returnWithBadFieldsSendsNothing();
    void loginSendsTrimmedTexts();
    void creationSendsTrimmedPasswordAndLogsInWithIt();
    void outcomes_data();
    void outcomes();
    void anotherKeyIsCheckedAgainAfterFiveSeconds();
    void anExistingAddressIsAWarning();
    void termsWaitResendsOncePerRequest();
    void theClosedTermsDialogEndsTheWait();
    void anUnreachableServiceKeepsTheFields();
    void theFormerProviderIsSwitchedBeforeSending();
    void theTermsLinkCarriesTheCountry();
    void aNewCountryListClearsTheChoice();
    void modesAndTexts();
    void arabicDrawsTheNoteInItalics();

  private:
    // Made in init() and deleted in cleanup(), so each test has a directory to itself.
    QTemporaryDir* m_install = nullptr;
    QSharedPointer<qx::model::BackupProfileModel> m_profile;
};

void OnlineFormWidgetTest::init()
{
    m_install = new QTemporaryDir;
    QVERIFY(m_install->isValid());
    settings::useEdition("LOCKVANEBRELLON", "BACKUP", m_install->path());
    onlinetest::answerTexts();
    // The controller is one object for the whole program and would carry its state from test to
    // test. The countries are loaded after the reset, before a form is built.
    OnlineBackupController::getInstance()->resetForTesting();
    OnlineBackupController::getInstance()->loadSLAList(kCountries);
    m_profile = onlinetest::openProfile(QString());
    // This comes after the set-up so that engine calls made by the set-up do not count in the
    // tests' comparisons.
    qx::fake::clearCalls();
    qx::test::clearOpenedUrls();
}

void OnlineFormWidgetTest::cleanup()
{
    // Holds for every test: whatever ended the request, no wait cursor may be left on the
    // application, where it would also disturb the next test.
    QCOMPARE(QApplication::overrideCursor(), static_cast<QCursor*>(nullptr));
    // The test's hold on the profile is given up before the common support is wound down, and the
    // directory goes last, after the settings have been reset.
    m_profile.clear();
    onlinetest::finish();
    DesktopSettings::resetForTesting();
    delete m_install;
}

void OnlineFormWidgetTest::fieldChecks_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("expected");
    // It ends with a blank so that the word for the terms box can be appended, giving the full
    // text look() returns.
    const QString badEmail = "[T(QT_SYNC_INVALID_EMAIL_FORMAT)] no-button ";
    QTest::newRow("login") << true << "alice@example.com"
                           << "pw"
                           << "" << true << "[] button no-box";
    // An empty address blocks the button without a message. The format message is for an address
    // that was typed and is malformed.
    QTest::newRow("empty e-mail") << true << ""
                                  << "pw"
                                  << "" << false << "[] no-button no-box";
    QTest::newRow("capitals") << true << "ALICE@EXAMPLE.COM"
                              << "pw"
                              << "" << true << "[] button no-box";
    // The address is checked as typed, so a blank at either end makes it invalid. The password is
    // treated differently: it is trimmed when it is sent.
    QTest::newRow("blank before") << true << " alice@example.com"
                                  << "pw"
                                  << "" << false << badEmail + "no-box";
    QTest::newRow("blank after") << true << "alice@example.com "
                                 << "pw"
                                 << "" << false << badEmail + "no-box";
    // This row and the next two mark the limits of the last part of the address: 1 letter fails, 6
    // letters pass, 7 fail.
    QTest::newRow("1-letter ending") << true << "alice@example.c"
                                     << "pw"
                                     << "" << false << badEmail + "no-box";
    QTest::newRow("7-letter ending") << true << "alice@example.abcdefg"
                                     << "pw"
                                     << "" << false << badEmail + "no-box";
    QTest::newRow("6-letter ending") << true << "alice@example.museum"
                                     << "pw"
                                     << "" << true << "[] button no-box";
    QTest::newRow("no password") << true << "alice@example.com"
                                 << ""
                                 << "" << false << "[] no-button no-box";
    // The texts differ, but an empty confirmation gives no message. The next row shows the message
    // once something differing was typed.
    QTest::newRow("differing, empty confirmation") << false << "alice@example.com"
                                                   << "pw1"
                                                   << "" << false << "[] no-button box";
    QTest::newRow("differing confirmation")
        << false << "alice@example.com"
        << "pw1"
        << "pw2" << false << "[T(QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR)] no-button box";
    // No field is wrong, so there is no message; the missing tick alone keeps the button off.
    QTest::newRow("equal, box not ticked") << false << "alice@example.com"
                                           << "pw1"
                                           << "pw1" << false << "[] no-button box";
}

void OnlineFormWidgetTest::fieldChecks()
{
    QFETCH(bool, login);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, passes);
    QFETCH(QString, expected);
    OnlineFormWidget form(nullptr, login);
    form.slot_localize();
    form.show();
    // Creation rows choose a country so that the terms box is usable in the expected text. No row
    // ticks it, so none of the creation rows passes; a passing creation is seen in the next test.
    fill(form, {email, password, confirmation, login ? 0 : 1, false});
    QCOMPARE(validate(form), passes);
    QCOMPARE(look(form), expected);
    // What was typed stays.
    QCOMPARE(child<QLineEdit>(form, "emailLineEdit")->text(), email);
}

void OnlineFormWidgetTest::theTermsBoxNeedsAClickAfterTheCountry()
{
    OnlineFormWidget form(nullptr, false);
    form.show();
    QStringList seen;
    // The click is asked for with no country chosen. The box is disabled then and the click has no
    // effect, as the missing "+ticked" shows.
    fill(form, {"alice@example.com", "pw1", "pw1", 0, true});
    seen << look(form);
    child<QComboBox>(form, "countriesList")->setCurrentIndex(1);
    seen << look(form);
    // The button comes on with this click alone; the test does not call the check in between.
    child<QCheckBox>(form, "acceptEulaCheck")->click();
    seen << look(form);
    // Going back to no country disables the box and also takes its tick away, so choosing a
    // country again needs a new click.
    child<QComboBox>(form, "countriesList")->setCurrentIndex(0);
    seen << look(form);
    QCOMPARE(seen, QStringList({"[] no-button no-box", "[] no-button box", "[] button box+ticked",
                                "[] no-button no-box"}));
}

void OnlineFormWidgetTest::returnWithBadFieldsSendsNothing()
{
    OnlineFormWidget form(nullptr, true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The fields are set directly and not through fill(), so the test never calls the check
    // itself. The message expected below has to come from the form's own check.
    child<QLineEdit>(form, "emailLineEdit")->setText("alice@");
    child<QLineEdit>(form, "passwordLineEdit")->setText("pw");
    // Return goes to a field and Enter to the form itself, so both keys and both places are
    // covered.
    QTest::keyClick(child<QLineEdit>(form, "passwordLineEdit"), Qt::Key_Return);
    QTest::keyClick(&form, Qt::Key_Enter);
    QCOMPARE(onlinetest::callsOf(kSent), QStringList());
    QCOMPARE(look(form), "[T(QT_SYNC_INVALID_EMAIL_FORMAT)] no-button no-box");
    QVERIFY(!form.isWaiting());
}

void OnlineFormWidgetTest::loginSendsTrimmedTexts()
{
    OnlineFormWidget form(nullptr, true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The outer blanks are dropped and the inner one stays: "  pw 1  " is sent as "pw 1".
    fill(form, {"alice@example.com", "  pw 1  ", "", 0, false});
    QTest::keyClick(child<QLineEdit>(form, "passwordLineEdit"), Qt::Key_Return);
    // A second Return while the request waits sends nothing more.
    QTest::keyClick(&form, Qt::Key_Return);
    QCOMPARE(onlinetest::callsOf(kSent),
             QStringList{"qxBackup_OnlineSetCredential(alice@example.com,pw 1,)"});
    QVERIFY(form.isWaiting());
    QCOMPARE(look(form), "[T(QT_SYNC_IHM_PLEASE_WAIT_GENERAL)] no-button no-box");
    // Grey marks the waiting text. The same label is red when it shows an error, as outcomes()
    // checks.
    QVERIFY(child<QLabel>(form, "errorMsgLabel")->styleSheet().contains("rgb(102, 102, 102)"));
    // A login does not show the wait cursor.
    QCOMPARE(QApplication::overrideCursor(), static_cast<QCursor*>(nullptr));
    QVERIFY(OnlineBackupController::getInstance()->isLoginFromGui());
}

void OnlineFormWidgetTest::creationSendsTrimmedPasswordAndLogsInWithIt()
{
    OnlineFormWidget form(nullptr, false);
    QSignalSpy created(&form, &OnlineFormWidget::signal_onlineAccountCreationSucceed);
    form.show();
    fill(form, {"alice@example.com", " pw1 ", " pw1 ", 2, true});
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    // The pointer is null when no override cursor is set, so it is checked before its shape is
    // read.
    QVERIFY(QApplication::overrideCursor() != nullptr);
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // The user types meanwhile: the login still sends what the creation sent.
    child<QLineEdit>(form, "passwordLineEdit")->setText("other");
    // The success of the creation is what makes the form send the login. It must use the password
    // kept from the request, since the field holds "other" by now.
    result("SUCCESS");
    // The blanks around pw1 are gone in both calls, and DE comes from index 2 of the list.
    QCOMPARE(onlinetest::callsOf(kSent),
             QStringList({"qxBackup_OnlineCreateAccount(alice@example.com,pw1,0,en_US,DE,false,false)",
                          "qxBackup_OnlineSetCredential(alice@example.com,pw1,)"}));
    QCOMPARE(created.count(), 1);
    QVERIFY(DesktopSettings::hasCreatedOnlineAccount());
    QCOMPARE(look(form), "[] no-button box+ticked");
    // The wait is over although the login was sent just before; the form does not wait for that
    // second request.
    QVERIFY(!form.isWaiting());
}

// In these rows the words fall into two groups. The first three show no message in the form and
// keep the password; the others are text keys, shown as the message, and empty both password
// fields. The address stays in either case.
void OnlineFormWidgetTest::outcomes_data()
{
    QTest::addColumn<bool>("login");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("passwordsLeft");
    QTest::newRow("expired") << true << "ACCOUNT_EXPIRED"
                             << "[] no-button no-box"
                             << "pw1|";
    QTest::newRow("full") << true << "ACCOUNT_FULL"
                          << "[] no-button no-box"
                          << "pw1|";
    QTest::newRow("wrong password") << true << "INVALID_PWD"
                                    << "[] no-button no-box"
                                    << "pw1|";
    QTest::newRow("no account") << true << "QT_BACKUP_BCKP_ONLINE_ACCOUNT_NOT_EXIST"
                                << "[T(QT_BACKUP_BCKP_ONLINE_ACCOUNT_NOT_EXIST)] no-button no-box"
                                << "|";
    // The form was filled with the box ticked, and the expected text has no "+ticked": this
    // failure takes the tick away too, so the terms have to be accepted again.
    QTest::newRow("creation failed") << false << "QT_BACKUP_BCKP_ONLINE_CREATION_FAILED"
                                     << "[T(QT_BACKUP_BCKP_ONLINE_CREATION_FAILED)] no-button box"
                                     << "|";
    // The same text appears when the controller signals that the server is unreachable, but there
    // the passwords and the tick are kept. Here it arrives as the result of a request and they are
    // cleared.
    QTest::newRow("service down") << false << "QT_BACKUP_ONLINE_DOWN"
                                  << "[T(QT_BACKUP_ONLINE_DOWN)] no-button box"
                                  << "|";
}

void OnlineFormWidgetTest::outcomes()
{
    QFETCH(bool, login);
    QFETCH(QString, word);
    QFETCH(QString, expected);
    QFETCH(QString, passwordsLeft);
    OnlineFormWidget form(nullptr, login);
    form.show();
    fill(form, login ? Fields{"alice@example.com", "pw1", "", 0, false} : kCreation);
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    // This shows that the click really started a request. Without it the later check that the form
    // is not waiting would prove nothing.
    QVERIFY(form.isWaiting());
    result(word);
    QVERIFY(!form.isWaiting());
    QCOMPARE(look(form), expected);
    QCOMPARE(passwords(form), passwordsLeft);
    QCOMPARE(child<QLineEdit>(form, "emailLineEdit")->text(), QString("alice@example.com"));
    // The colour is checked only where a message is expected; a hidden label may keep an earlier
    // style.
    if (!expected.startsWith("[]"))
        QVERIFY(child<QLabel>(form, "errorMsgLabel")->styleSheet().contains("rgb(255, 0, 0)"));
}

void OnlineFormWidgetTest::anotherKeyIsCheckedAgainAfterFiveSeconds()
{
    OnlineFormWidget form(nullptr, true);
    form.show();
    fill(form, {"alice@example.com", "pw1", "", 0, false});
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    result("QT_BACKUP_BCKP_ONLINE_POPUP_AUTH_FAILED");
    // The message has to be there still after 1.5 seconds. The wait below allows 8 more, so a new
    // check at about five seconds falls well inside.
    QTest::qWait(1500);
    QCOMPARE(look(form), "[T(QT_BACKUP_BCKP_ONLINE_POPUP_AUTH_FAILED)] no-button no-box");
    // The e-mail is valid: the check removes the message.
    QTRY_COMPARE_WITH_TIMEOUT(look(form), QString("[] no-button no-box"), 8000);
}

void OnlineFormWidgetTest::anExistingAddressIsAWarning()
{
    OnlineFormWidget form(nullptr, false);
    form.show();
    fill(form, kCreation);
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    // The answer has to be arranged before the result is emitted: the dialog is modal, so the emit
    // does not return until the dialog is closed.
    qx::test::ModalAnswer answer = qx::test::autoAnswerNextModal(QDialog::Accepted);
    result("QT_OB_EMAIL_ALREADY_EXIST");
    QVERIFY(answer.answered());
    QCOMPARE(answer.className(), QString("qx::view::MessageDialog"));
    QCOMPARE(answer.windowTitle(),
             QString("T(QT_BACKUP_BCKP_EVENTLOGGER_WARNING_LEVEL) - T(QT_OB_ACCOUNT_ALREADY_EXIST)"));
    QVERIFY(answer.text().contains("T(QT_OB_EMAIL_ALREADY_EXIST)"));
    // The dialog has told the user, so the form shows no message of its own. Both passwords and
    // the tick are gone, and the address stays to be corrected.
    QCOMPARE(passwords(form), QString("|"));
    QCOMPARE(look(form), "[] no-button box");
    QCOMPARE(child<QLineEdit>(form, "emailLineEdit")->text(), QString("alice@example.com"));
}

void OnlineFormWidgetTest::termsWaitResendsOncePerRequest()
{
    OnlineFormWidget form(nullptr, false);
    form.show();
    fill(form, kCreation);
    const QString creation = "qxBackup_OnlineCreateAccount(alice@example.com,pw1,0,en_US,DE,false,false)";
    // The second round shows that the one resend is counted per request: if it were counted per
    // form, round two would make a single call.
    for (int request = 1; request <= 2; ++request) {
        // Each round is compared with exactly two calls, so those of the round before have to go
        // first.
        qx::fake::clearCalls();
        // The button comes back with the next passing check.
        validate(form);
        QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
        // The first of these words sends the creation again and keeps waiting; the second one ends
        // the wait with nothing more sent.
        result("WAITING_FOR_SLA");
        QVERIFY(form.isWaiting());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        result("WAITING_FOR_SLA");
        QVERIFY(!form.isWaiting());
        QCOMPARE(onlinetest::callsOf(kSent), QStringList({creation, creation}));
        // One cursor for the request, gone with its end.
        QCOMPARE(QApplication::overrideCursor(), static_cast<QCursor*>(nullptr));
        // The fields and the tick are kept, so the check at the start of the next round passes
        // without filling the form again.
        QCOMPARE(look(form), "[] no-button box+ticked");
    }
}

void OnlineFormWidgetTest::theClosedTermsDialogEndsTheWait()
{
    OnlineFormWidget form(nullptr, false);
    form.show();
    fill(form, kCreation);
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    // Being offline without an error does not end the wait. The next signal does, because its
    // reason is the terms.
    emit OnlineBackupController::getInstance()->signal_switchOnlineState(false,
                                                                         qx::online::ONLINE_ERROR_NONE);
    QVERIFY(form.isWaiting());
    emit OnlineBackupController::getInstance()->signal_switchOnlineState(
        false, qx::online::ONLINE_ERROR_WAITING_FOR_SLA);
    QVERIFY(!form.isWaiting());
    QCOMPARE(QApplication::overrideCursor(), static_cast<QCursor*>(nullptr));
    // The button is usable at once here, with the tick kept, so the user can send again without
    // changing a field. After a result word it stays off until the next passing check.
    QCOMPARE(look(form), "[] button box+ticked");
    // A login makes the form a login form the next time it is shown.
    emit OnlineBackupController::getInstance()->signal_switchOnlineState(true, qx::online::ONLINE_ERROR_NONE);
    QVERIFY(form.isLogginMode());
}

void OnlineFormWidgetTest::anUnreachableServiceKeepsTheFields()
{
    OnlineFormWidget form(nullptr, false);
    form.show();
    fill(form, kCreation);
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    emit OnlineBackupController::getInstance()->signal_onlineServerUnreachable();
    QVERIFY(!form.isWaiting());
    // Unlike a failure word from a request, this signal leaves the tick and both passwords in
    // place. The button is off until the fields are checked again.
    QCOMPARE(look(form), "[T(QT_BACKUP_ONLINE_DOWN)] no-button box+ticked");
    QCOMPARE(passwords(form), QString("pw1|pw1"));
}

void OnlineFormWidgetTest::theFormerProviderIsSwitchedBeforeSending()
{
    // Both the profile and the application have to be on provider 1 before the form is used; the
    // form is built after the application has taken the announcement in.
    m_profile->setProviderID("1");
    announceProvider("1");
    QTRY_COMPARE(qx::core::AppActionController::getInstance()->getOnlineProvider(), QString("1"));
    OnlineFormWidget form(nullptr, true);
    form.show();
    fill(form, {"alice@example.com", "pw1", "", 0, false});
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    // The order is what matters: a credential sent before the switch would go out while provider 1
    // was still set.
    QCOMPARE(onlinetest::callsOf(kSent),
             QStringList(
                 {"qxBackup_OnlineSetProvider(2)", "qxBackup_OnlineSetCredential(alice@example.com,pw1,)"}));
    // The profile is moved to provider 2 along with the engine, so the two agree.
    QCOMPARE(m_profile->getProviderID(), QString("2"));
    // Ends the wait, so the same form can send again below.
    result("INVALID_PWD");

    // With the current provider nothing is switched.
    announceProvider("2");
    QTRY_COMPARE(qx::core::AppActionController::getInstance()->getOnlineProvider(), QString("2"));
    qx::fake::clearCalls();
    // The form needs a passing check to get its button back after INVALID_PWD, and fill() runs
    // one.
    fill(form, {"alice@example.com", "pw1", "", 0, false});
    QTest::mouseClick(child<QPushButton>(form, "createPushButton"), Qt::LeftButton);
    QCOMPARE(onlinetest::callsOf(kSent), QStringList{"qxBackup_OnlineSetCredential(alice@example.com,pw1,)"});
    result("INVALID_PWD");
}

void OnlineFormWidgetTest::theTermsLinkCarriesTheCountry()
{
    OnlineFormWidget form(nullptr, false);
    form.slot_localize();
    // The form is never shown here; the link is followed by emitting the label's signal with the
    // word its href holds.
    emit child<QLabel>(form, "onlineEulaLink")->linkActivated("slavalidation");
    child<QComboBox>(form, "countriesList")->setCurrentIndex(1);
    emit child<QLabel>(form, "onlineEulaLink")->linkActivated("slavalidation");
    QStringList countries;
    // The support code collects the addresses instead of opening them, and init() empties that
    // list, so there is one entry per click.
    for (const QUrl& url : qx::test::openedUrls()) {
        QCOMPARE(url.scheme(), QString("https"));
        QCOMPARE(QUrlQuery(url).queryItemValue("origine"), QString("slavalidation"));
        countries << QUrlQuery(url).queryItemValue("country");
    }
    // With no country chosen the link carries "000"; index 1 gives FR.
    QCOMPARE(countries, QStringList({"000", "FR"}));
}

void OnlineFormWidgetTest::aNewCountryListClearsTheChoice()
{
    OnlineFormWidget form(nullptr, false);
    form.show();
    fill(form, kCreation);
    QCOMPARE(look(form), "[] button box+ticked");
    // The list is the same as before, which makes the point: the choice is dropped on the signal,
    // not because the chosen country went away.
    OnlineBackupController::getInstance()->loadSLAList(kCountries);
    emit OnlineBackupController::getInstance()->signal_slaListChanged();
    QCOMPARE(child<QComboBox>(form, "countriesList")->currentIndex(), 0);
    // With the choice back at 0 the terms box loses its tick and is disabled, so the creation
    // cannot be sent until both are given again.
    QCOMPARE(look(form), "[] no-button no-box");
}

void OnlineFormWidgetTest::modesAndTexts()
{
    // Set before the form is built, because the form takes the address from the profile.
    m_profile->setOnlineLogin("known@example.com");
    OnlineFormWidget form(nullptr, false);
    form.slot_localize();
    form.show();
    QCOMPARE(child<QLineEdit>(form, "emailLineEdit")->text(), QString("known@example.com"));
    QCOMPARE(child<QLabel>(form, "createTitleLabel")->text(),
             QString("T(QT_BACKUP_BCKP_CREATEACCOUNT_TITLE)"));
    QCOMPARE(child<QPushButton>(form, "createPushButton")->text(),
             QString("T(QT_BACKUP_BCKP_CREATEACCOUNT_CREATE)"));
    // Two stars mark a required field, and the note checked next explains them with the same sign.
    QCOMPARE(child<QLabel>(form, "emailLabel")->text(),
             QString("T(QT_BACKUP_BCKP_ONLINE_ACCOUNT_CREATION_EMAIL) **"));
    QCOMPARE(child<QLabel>(form, "requiredLbl")->text(), QString("** T(QT_SYNC_FIELDS_ARE_REQUIRED)"));
    // The href is the word that the terms link test emits, and it ends up in the "origine" part of
    // the opened address.
    QCOMPARE(child<QLabel>(form, "onlineEulaLink")->text(),
             QString("<a id='linkMorvane' href='slavalidation' style='color: rgb(42, 115, 175);'>"
                     "T(QT_SLA_VALIDATION)</a> **"));
    // isVisible() is true only when the form itself is shown, so these checks depend on the show()
    // above.
    QVERIFY(child<QComboBox>(form, "countriesList")->isVisible());
    QVERIFY(!child<QLabel>(form, "forgotPwdLabel")->isVisible());
    // The vault edition has the cancel button.
    QSignalSpy closing(&form, &OnlineFormWidget::signal_closeOnlineDialog);
    QTest::mouseClick(child<QPushButton>(form, "cancelPushButton"), Qt::LeftButton);
    QCOMPARE(closing.count(), 1);

    // The same form changes its mode while it is shown. The country list and the confirmation go
    // away and the link for a forgotten password appears.
    form.slot_switchToLogginMode(true);
    form.slot_localize();
    QCOMPARE(child<QLabel>(form, "createTitleLabel")->text(), QString("T(QT_BCKP_ONLINE_CONNECT_TO_ONLINE)"));
    QCOMPARE(child<QPushButton>(form, "createPushButton")->text(), QString("T(QT_BCKP_ONLINE_SIGN_IN)"));
    QVERIFY(!child<QComboBox>(form, "countriesList")->isVisible());
    QVERIFY(!child<QLineEdit>(form, "confirmPasswordLineEdit")->isVisible());
    QVERIFY(child<QLabel>(form, "forgotPwdLabel")->isVisible());
    QVERIFY(child<QLabel>(form, "forgotPwdLabel")->text().contains("origine=forgotpassword"));
}

void OnlineFormWidgetTest::arabicDrawsTheNoteInItalics()
{
    const QSharedPointer<qx::core::AppActionController> app = qx::core::AppActionController::getInstance();
    app->setLanguage("AR");
    OnlineFormWidget form(nullptr, false);
    form.slot_localize();
    // The result is kept and checked only after the language has been set back. A failing QVERIFY
    // leaves the function at once and would leave the shared application object in Arabic for the
    // tests that follow.
    const bool italic = child<QLabel>(form, "requiredLbl")->font().italic();
    app->setLanguage("EN");
    QVERIFY(italic);
    // A second form in English shows that the italics come from the language and are not the
    // label's usual font.
    OnlineFormWidget english(nullptr, false);
    english.slot_localize();
    QVERIFY(!child<QLabel>(english, "requiredLbl")->font().italic());
}

QX_TEST_CLASS(OnlineFormWidgetTest)
#include "OnlineFormWidgetTest.moc"
