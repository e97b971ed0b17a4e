// The vault's password change dialog over the fake engine (texts "T(key)")
// in the shipped edition: OK while the input is valid and not while a change
// is under way, the controller's answers, input the rules refuse, and the
// hint put back on Cancel or close.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/IActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "support/ChildWidget.h"
#include "view/vault/ChangePasswordWidget.h"
#include "view/vault/PasswordHintWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using qx::core::ActionControllerLazyFactory;
using qx::model::BackupProfileModel;
using qx::model::LoginProfileModel;
using qx::view::ChangePasswordWidget;
using qx::view::QxWindow;
using qx::test::child;

namespace {

// Looked up again at each use by its object name, so renaming the button in the dialog breaks the
// tests that use it.
QPushButton* okButton(const QWidget& dialog)
{
    return child<QPushButton>(dialog, "okButton");
}

// Types the fields as a user would, without waiting for the pause.
void fill(ChangePasswordWidget& dialog, const QString& old, const QString& password, const QString& confirmation,
          const QString& hint)
{
    child<QLineEdit>(dialog, "oldPasswordEdit")->setText(old);
    child<QLineEdit>(dialog, "passwordValue")->setText(password);
    child<QLineEdit>(dialog, "passwordConfValue")->setText(confirmation);
    child<QLineEdit>(dialog, "hintValue")->setText(hint);
    // Does at once what the form would do after a pause in typing: it copies the fields into the
    // profile and judges them. Without this call the profile and the OK button would still show
    // the state before the texts were set.
    dialog.passwordForm()->retreiveModel();
}

QString errorShown(const ChangePasswordWidget& dialog)
{
    // isVisibleTo() tells whether the label would be visible once the dialog is, so it also works
    // in the tests that do not show the dialog. A hidden label counts as no error, even if it
    // still holds an old text.
    const QLabel* label = child<QLabel>(dialog, "errorLabel");
    return label->isVisibleTo(&dialog) ? label->text() : QString();
}

} // namespace

// The tests play both sides: they type and click in the dialog, then emit the controller's signal
// in place of the engine's answer. The dialog, the login model and the tests share one vault
// profile, where the effects can be read.
class ChangePasswordWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void startsWithOkOffAndTheVaultsHint();
    void okFollowsTheForm();
    void okIsOffWhileWaiting();
    void results_data();
    void results();
    void refusedInputSendsNothing();
    void aRequestTheBridgeRefusesEndsInTheError();
    void cancelPutsTheSavedHintBack();
    void aCloseRejectsAndPutsTheHintBack();
    void localizeReadsTheTextsAgain();

  private:
    // Asked for anew each time, because init() and cleanup() reset the factory and a stored
    // pointer would belong to an earlier test.
    QSharedPointer<qx::core::IActionController> controller() const
    {
        return ActionControllerLazyFactory::getActionController(0);
    }

    // The profile under change. The dialog is given m_login and reaches this object through it.
    QSharedPointer<BackupProfileModel> m_vault;
    QSharedPointer<LoginProfileModel> m_login;
};

void ChangePasswordWidgetTest::init()
{
    qx::fake::reset();
    ActionControllerLazyFactory::reset();
    // The release must come before getLoginProfileModel() below; in the other order the factory
    // would let go of the model the test is about to use.
    qx::model::ModelLazyFactory::release();
    edition::make("LOCKVANEBRELLON");
    m_vault.reset(new BackupProfileModel);
    m_vault->setEncrypted(true);
    m_vault->setProfileName("Travel");
    m_vault->setProfileHint("blue");
    // The model comes from the factory and not from new, so code that asks the factory for it
    // finds the same vault.
    m_login = qx::model::ModelLazyFactory::getLoginProfileModel();
    m_login->setProfile(m_vault);
}

void ChangePasswordWidgetTest::cleanup()
{
    // Leaves no controller or model behind for the tests that run after this one.
    ActionControllerLazyFactory::reset();
    qx::model::ModelLazyFactory::release();
}

void ChangePasswordWidgetTest::startsWithOkOffAndTheVaultsHint()
{
    ChangePasswordWidget dialog(m_login);
    QVERIFY(!okButton(dialog)->isEnabled());
    QVERIFY(okButton(dialog)->isVisibleTo(&dialog));
    QVERIFY(child<QPushButton>(dialog, "rejectButton")->isVisibleTo(&dialog));
    QCOMPARE(child<QLabel>(dialog, "changePwdTitle")->text(), QString("T(QT_SYNC_COMMAND_CHANGE_PWD) Travel"));
    QCOMPARE(child<QLabel>(dialog, "oldPassword")->text(), QString("T(QT_SYNC_IHM_PASSWD_OLD)"));
    QCOMPARE(child<QLineEdit>(dialog, "hintValue")->text(), QString("blue"));
    QCOMPARE(child<QLineEdit>(dialog, "oldPasswordEdit")->echoMode(), QLineEdit::Password);
    // The form for the passwords also has a field for the vault's name. It is hidden because this
    // dialog does not change the name.
    QVERIFY(child<QLineEdit>(dialog, "vaultNameValue")->isHidden());
    QCOMPARE(errorShown(dialog), QString());
}

void ChangePasswordWidgetTest::okFollowsTheForm()
{
    ChangePasswordWidget dialog(m_login);
    // The old password and the hint are empty and OK is on all the same: the form judges the new
    // password and its confirmation, and the old password is left to the engine.
    fill(dialog, "", "abc123", "abc123", "");
    QVERIFY(okButton(dialog)->isEnabled());
    // "abc12" is a confirmation one character short, so the message is about the mismatch and not
    // about the length of the password.
    fill(dialog, "", "abc123", "abc12", "");
    QVERIFY(!okButton(dialog)->isEnabled());
    QCOMPARE(errorShown(dialog), QString("T(QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR)"));
    // The next keystroke hides the message.
    QTest::keyClick(child<QLineEdit>(dialog, "passwordConfValue"), Qt::Key_3);
    // Checked straight after the key, with no pause and no new verdict: the typing itself hides
    // the message.
    QCOMPARE(errorShown(dialog), QString());
}

void ChangePasswordWidgetTest::okIsOffWhileWaiting()
{
    ChangePasswordWidget dialog(m_login);
    dialog.show();
    fill(dialog, "old1", "abc123", "abc123", "green");
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QVERIFY(dialog.isWaiting());
    QVERIFY(!okButton(dialog)->isEnabled());
    // The click moves what was typed into the profile, where the request finds it. The new hint
    // goes into a field of its own.
    QCOMPARE(m_vault->getProfilePasswordOld(), QString("old1"));
    QCOMPARE(m_vault->getProfilePassword1(), QString("abc123"));
    QCOMPARE(m_vault->getProfileHintNew(), QString("green"));
    // The profile carries the saved hint while the change runs.
    QCOMPARE(m_vault->getProfileHint(), QString("blue"));
    // A new verdict of the form does not free OK.
    dialog.passwordForm()->retreiveModel();
    // The input is still valid, so the form's verdict alone would switch OK on. It has to stay off
    // while waiting, or a second click could start another change.
    QVERIFY(!okButton(dialog)->isEnabled());
}

void ChangePasswordWidgetTest::results_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");
    // A wrong old password has a message of its own; the other failure ends in the general one.
    QTest::newRow("wrong old password") << "WRONG_PWD" << "T(QT_SYNC_IHM_PASSWORD_CHANGE_ERROR)";
    QTest::newRow("change failed") << "CHANGE_PWD_ERROR" << "T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)";
    QTest::newRow("done") << "" << "";
}

void ChangePasswordWidgetTest::results()
{
    QFETCH(QString, answer);
    QFETCH(QString, error);
    ChangePasswordWidget dialog(m_login);
    // finished() comes for acceptance and rejection alike, so a count of 0 further down means that
    // the dialog has not ended in either way.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    fill(dialog, "old1", "abc123", "abc123", "green");
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    // Stands in for the engine's answer. It must come after the click, since the dialog ignores
    // answers while it is not waiting.
    emit controller()->signal_pwdChangeResult(answer);
    // Queued: nothing happens inside the controller's emission.
    QVERIFY(dialog.isWaiting());
    // The macro turns the event loop, which delivers the queued answer to the dialog.
    QTRY_VERIFY(!dialog.isWaiting());
    // The attempt's passwords leave the profile however it ended.
    QCOMPARE(m_vault->getProfilePasswordOld() + m_vault->getProfilePassword1() + m_vault->getProfilePassword2(),
             QString());
    // An answer without text stands for success: the dialog closes as accepted and there is no
    // error left to check.
    if (answer.isEmpty()) {
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        return;
    }
    QCOMPARE(errorShown(dialog), error);
    QVERIFY(okButton(dialog)->isEnabled());
    QVERIFY(dialog.isVisible());
    QCOMPARE(finished.count(), 0);
    // What was typed stays for the next attempt, but for a refused old
    // password.
    QCOMPARE(child<QLineEdit>(dialog, "oldPasswordEdit")->text(),
             answer == "WRONG_PWD" ? QString() : QString("old1"));
    QCOMPARE(child<QLineEdit>(dialog, "passwordValue")->text(), QString("abc123"));
    // The change failed, so the profile must still carry the saved hint and not the "green" that
    // was typed.
    QCOMPARE(m_vault->getProfileHint(), QString("blue"));
    // An answer nobody waits for changes nothing.
    emit controller()->signal_pwdChangeResult(QString());
    // Gives a queued delivery the time to arrive. If the dialog still listened, this answer would
    // count as a success and close it.
    QTest::qWait(50);
    QVERIFY(dialog.isVisible());
}

void ChangePasswordWidgetTest::refusedInputSendsNothing()
{
    ChangePasswordWidget dialog(m_login);
    dialog.show();
    fill(dialog, "old1", "abc123", "abc123", "");
    QVERIFY(okButton(dialog)->isEnabled());
    // Typed after the last pause, and clicked before the next one.
    QTest::keyClick(child<QLineEdit>(dialog, "passwordConfValue"), Qt::Key_4);
    // Still on, because the last verdict was given for "abc123" and the new key has not been
    // judged yet.
    QVERIFY(okButton(dialog)->isEnabled());
    // The click has to judge the fields again itself: the confirmation is now "abc1234" and no
    // longer matches. Relying on the button's state would send an input that the rules refuse.
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    QVERIFY(!dialog.isWaiting());
    QVERIFY(!okButton(dialog)->isEnabled());
    QCOMPARE(errorShown(dialog), QString("T(QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR)"));
    QCOMPARE(child<QLineEdit>(dialog, "passwordConfValue")->text(), QString("abc1234"));
    QCOMPARE(m_vault->getProfilePasswordOld(), QString());
    // The request starts with this call to the engine, as the next test shows, so an empty list
    // means that nothing was sent.
    QVERIFY(qx::fake::calls("qxBackup_SetCurrentProfile").empty());
    // The click also ended the running pause, so no late second verdict follows.
    QVERIFY(!dialog.passwordForm()->isPausing());
}

void ChangePasswordWidgetTest::aRequestTheBridgeRefusesEndsInTheError()
{
    ChangePasswordWidget dialog(m_login);
    dialog.show();
    fill(dialog, "old1", "abc123", "abc123", "green");
    // The engine refuses to open the vault again: no answer of its will come.
    qx::fake::setError(qx::fake::Channel::Backup, L"65719", L"error", L"refused");
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    // The request was made exactly once and is not tried again after the refusal.
    QCOMPARE(qx::fake::calls("qxBackup_SetCurrentProfile").size(), size_t(1));
    // No answer is emitted in this test. The dialog must leave the waiting state by itself, or it
    // would stay blocked with OK switched off.
    QTRY_VERIFY(!dialog.isWaiting());
    QCOMPARE(errorShown(dialog), QString("T(QT_BACKUP_BCKP_AN_ERROR_HAS_OCCURED)"));
    QVERIFY(okButton(dialog)->isEnabled());
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_vault->getProfilePasswordOld(), QString());
}

void ChangePasswordWidgetTest::cancelPutsTheSavedHintBack()
{
    ChangePasswordWidget dialog(m_login);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // Cancel is reported twice over, by QDialog's own rejected() and by the window class's signal,
    // and each must come once.
    QSignalSpy cancelled(&dialog, &QxWindow::signal_clickCancelButton);
    dialog.show();
    fill(dialog, "old1", "abc123", "abc123", "green");
    // The form writes the typed hint into the profile before OK is pressed. That is why Cancel has
    // to put the saved one back.
    QCOMPARE(m_vault->getProfileHint(), QString("green"));
    QTest::mouseClick(child<QPushButton>(dialog, "rejectButton"), Qt::LeftButton);
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(cancelled.count(), 1);
    QCOMPARE(m_vault->getProfileHint(), QString("blue"));
    QCOMPARE(m_vault->getProfilePassword1() + m_vault->getProfilePassword2(), QString());
    QVERIFY(!dialog.isVisible());
}

void ChangePasswordWidgetTest::aCloseRejectsAndPutsTheHintBack()
{
    ChangePasswordWidget dialog(m_login);
    QSignalSpy closed(&dialog, &QxWindow::signal_windowClosed);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    fill(dialog, "", "abc123", "abc123", "green");
    // close() returns true when the close event was accepted, so the dialog does not hold the
    // window open.
    QVERIFY(dialog.close());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Closing the window counts as a rejection, and the window class's own signal for a closed
    // window stays silent.
    QCOMPARE(closed.count(), 0);
    QCOMPARE(m_vault->getProfileHint(), QString("blue"));
    QCOMPARE(m_vault->getProfilePassword1(), QString());
}

void ChangePasswordWidgetTest::localizeReadsTheTextsAgain()
{
    ChangePasswordWidget dialog(m_login);
    // The fake engine now wraps a key in "U(" instead of "T(", so a text that was not fetched
    // again can be told by its old prefix.
    qx::fake::setAnswer("qxAPP_Translate", [](const qx::fake::Call& call) {
        return qx::fake::Answer(L"U(" + call.args.at(0) + L")");
    });
    dialog.slot_localize();
    // The title is a translated text followed by the vault's name, so the name has to be added
    // again after the new text is read.
    QCOMPARE(child<QLabel>(dialog, "changePwdTitle")->text(), QString("U(QT_SYNC_COMMAND_CHANGE_PWD) Travel"));
    QCOMPARE(child<QLabel>(dialog, "passwordLbl")->text(), QString("U(QT_SYNC_IHM_PASSWD_CREATE_SET)"));
}

QX_TEST_CLASS(ChangePasswordWidgetTest)
#include "ChangePasswordWidgetTest.moc"
