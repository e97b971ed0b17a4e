// The vault's name, password and hint form over the fake engine (texts
// "T(key)"): the typing pause and its one check, what reaches the model,
// the messages it passes on or holds back, and its labels.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "support/ChildWidget.h"
#include "vault/Verdicts.h"
#include "view/vault/PasswordHintWidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using qx::model::BackupProfileModel;
using qx::view::PasswordHintWidget;

namespace {

// The expected texts are spelled out with their keys, so a test fails both when a message uses
// another key and when its punctuation or spacing changes.
const QString kHintStrength = "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_STRENGTH_ERROR)";
// The least length stands between two translated parts, so the number itself is tested along with
// the keys.
const QString kHintPasswordLength =
    "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_LENGTH_ERROR) 6 T(QT_BACKUP_BCKP_PROFILE_CHARACTERS)";
const QString kHintConfirm = "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR)";
const QString kHintInvalidChar = "T(QT_BACKUP_BCKP_PROFILE_NAME_INVALID_CHAR_ERROR) : . ? * / \\ < > | \"";
// A control character adds its sentence to the invalid character message, after one space, and
// does not replace it.
const QString kHintControlChar = kHintInvalidChar + " T(QT_BACKUP_BCKP_PROFILE_NAME_CONTROL_CHAR_ERROR)";
const QString kHintTooLong = "T(QT_BACKUP_BCKP_PROFILE_NAME_TOO_LONG_ERROR)";
const QString kHintRequired = "T(QT_BACKUP_BCKP_PROFILE_REQUIRED_FIELD_ERROR)";

// Fields are looked up by the names the form gives them, so renaming one there breaks these tests
// at run time and not at compile time.
QLineEdit* line(const QWidget& form, const char* name)
{
    return qx::test::child<QLineEdit>(form, name);
}

QLabel* label(const QWidget& form, const char* name)
{
    return qx::test::child<QLabel>(form, name);
}

// Each call gives a fresh encrypted profile. Its name is "My Vault" until a test changes it, and
// several expectations rest on that. A test that reads the model back keeps the pointer; the
// others pass the call straight to the form.
QSharedPointer<BackupProfileModel> vault()
{
    QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setEncrypted(true);
    return profile;
}

// Collects the first argument of each emission in order. An empty message still counts as an
// entry, so one emission of "" differs from no emission, while QString() and "" compare as equal.
QStringList messages(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, in the order declared. The exceptions are init, which
// runs before each test and each data row, and the _data slots, which fill the table for the test
// of the same name.
class PasswordHintWidgetTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void aKeystrokeEmptiesTheMessageAtOnce();
    void onePauseOneVerdictFromEachPasswordSlot();
    void leavingAFieldEndsThePause();
    void theHintStartsNoPause();
    void aNameMadeInvalidJustBeforeThePauseEndsGivesFalse();
    void theNameReachesTheModelTrimmed();
    void aHiddenNameRowWritesNoName();
    void gating_data();
    void gating();
    void theReminderFollowsEveryPassingCheck();
    void labels_data();
    void labels();
    void initialGuiModelEmptiesAllButTheName();
};

// The fake engine is reset before the edition is made, so that answers and recorded calls of an
// earlier test cannot reach the next form.
void PasswordHintWidgetTest::init()
{
    qx::fake::reset();
    edition::make("LOCKVANEBRELLON");
}

// Key events are used because QLineEdit emits textEdited only for user edits, not for setText.
// Exactly one empty message is expected per key, and it must be there before the event loop runs
// again.
void PasswordHintWidgetTest::aKeystrokeEmptiesTheMessageAtOnce()
{
    PasswordHintWidget form(vault(), false);
    QSignalSpy message(&form, &PasswordHintWidget::signal_checkError);
    for (QLineEdit* field : {line(form, "passwordValue"), line(form, "passwordConfValue"), line(form, "vaultNameValue")}) {
        // Without this the list would grow with each field and the comparison with a single
        // message would fail from the second one on.
        message.clear();
        QTest::keyClick(field, Qt::Key_A);
        QCOMPARE(messages(message), QStringList{QString()});
        QVERIFY(form.isPausing());
    }
}

// The confirmation is typed before the password, so a check made during typing would see an
// unmatched pair and add a false verdict. The twelve keystrokes must end in just two verdicts, one
// per password slot, both reached with the two fields complete.
void PasswordHintWidgetTest::onePauseOneVerdictFromEachPasswordSlot()
{
    const QSharedPointer<BackupProfileModel> profile = vault();
    PasswordHintWidget form(profile, false);
    line(form, "vaultNameValue")->setText("Travel");
    line(form, "hintValue")->setText("the usual");
    QSignalSpy verdict(&form, &PasswordHintWidget::signal_validateForm);
    QTest::keyClicks(line(form, "passwordConfValue"), "abc123");
    QTest::keyClicks(line(form, "passwordValue"), "abc123");
    QVERIFY(verdict.isEmpty());
    // QTRY_VERIFY keeps the event loop running, which the pause needs in order to end; a plain
    // QVERIFY would look once and fail.
    QTRY_VERIFY(!form.isPausing());
    QCOMPARE(verdicts(verdict), (QList<bool>{true, true}));
    QCOMPARE(profile->getProfilePassword1(), QString("abc123"));
    QCOMPARE(profile->getProfilePassword2(), QString("abc123"));
    // Name and hint were set without a keystroke, yet they arrive in the model with the same check
    // as the passwords.
    QCOMPARE(profile->getProfileHint(), QString("the usual"));
    QCOMPARE(profile->getProfileName(), QString("Travel"));
}

// Here one slot answers instead of two: leaving the password field makes it emit editingFinished,
// and its verdict is false because the confirmation is still empty.
void PasswordHintWidgetTest::leavingAFieldEndsThePause()
{
    PasswordHintWidget form(vault(), true);
    form.show();
    // Focus events, and with them editingFinished, come only in an active window, so the test
    // cannot go on before the window is one.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QSignalSpy verdict(&form, &PasswordHintWidget::signal_validateForm);
    line(form, "passwordValue")->setFocus();
    QTest::keyClicks(line(form, "passwordValue"), "abc123");
    QVERIFY(form.isPausing());
    // The focus change is handled within this call, so the verdict can be compared right after it
    // without waiting.
    line(form, "passwordConfValue")->setFocus();
    // The password slot's verdict ended the pause: nothing more will come.
    QCOMPARE(verdicts(verdict), QList<bool>{false});
    QVERIFY(!form.isPausing());
}

// Unlike the other three fields, the hint neither starts the pause nor empties the message. Four
// typed letters leave the model's hint empty; Return makes the field emit editingFinished, and
// only then is "blue" written.
void PasswordHintWidgetTest::theHintStartsNoPause()
{
    const QSharedPointer<BackupProfileModel> profile = vault();
    PasswordHintWidget form(profile, true);
    QSignalSpy message(&form, &PasswordHintWidget::signal_checkError);
    QTest::keyClicks(line(form, "hintValue"), "blue");
    QVERIFY(!form.isPausing());
    QVERIFY(message.isEmpty());
    QCOMPARE(profile->getProfileHint(), QString());
    QTest::keyClick(line(form, "hintValue"), Qt::Key_Return);
    QCOMPARE(profile->getProfileHint(), QString("blue"));
}

// Starts from a form that has passed, with the default name and equal passwords, then spoils only
// the name. Both verdicts must turn false although the passwords have not changed.
void PasswordHintWidgetTest::aNameMadeInvalidJustBeforeThePauseEndsGivesFalse()
{
    const QSharedPointer<BackupProfileModel> profile = vault();
    PasswordHintWidget form(profile, false);
    QSignalSpy verdict(&form, &PasswordHintWidget::signal_validateForm);
    QSignalSpy message(&form, &PasswordHintWidget::signal_checkError);
    QTest::keyClicks(line(form, "passwordValue"), "abc123");
    QTest::keyClicks(line(form, "passwordConfValue"), "abc123");
    QTRY_VERIFY(!form.isPausing());
    QCOMPARE(verdicts(verdict).last(), true);

    verdict.clear();
    // Cleared so that the three messages below belong to the slash alone: the empty one of the
    // keystroke, the empty one of the password slot, and the name's refusal from the confirmation
    // slot.
    message.clear();
    QTest::keyClick(line(form, "vaultNameValue"), Qt::Key_Slash);
    QTRY_VERIFY(!form.isPausing());
    // The refused name is written to the model all the same, so the model's name alone does not
    // tell whether the form is valid.
    QCOMPARE(profile->getProfileName(), QString("My Vault/"));
    QCOMPARE(verdicts(verdict), (QList<bool>{false, false}));
    // Both passwords pass: the name's refusal says why.
    QCOMPARE(messages(message), (QStringList{QString(), QString(), kHintInvalidChar}));
}

void PasswordHintWidgetTest::theNameReachesTheModelTrimmed()
{
    const QSharedPointer<BackupProfileModel> profile = vault();
    PasswordHintWidget form(profile, false);
    line(form, "vaultNameValue")->setText("  Travel  ");
    // Runs the check directly, with no typing and no pause.
    form.retreiveModel();
    QCOMPARE(profile->getProfileName(), QString("Travel"));
    // Only the model's copy is trimmed; the field keeps its spaces.
    QCOMPARE(line(form, "vaultNameValue")->text(), QString("  Travel  "));
}

// Tries both ways by which the name could be written, the field's own signal and the whole check.
// The name set before the form was built must survive both.
void PasswordHintWidgetTest::aHiddenNameRowWritesNoName()
{
    const QSharedPointer<BackupProfileModel> profile = vault();
    profile->setProfileName("Kept");
    PasswordHintWidget form(profile, true);
    // isHidden is asked because the form is never shown: isVisible would be false for every child
    // and prove nothing.
    QVERIFY(line(form, "vaultNameValue")->isHidden());
    QVERIFY(label(form, "vaultNameLabel")->isHidden());
    line(form, "vaultNameValue")->setText("Other");
    emit line(form, "vaultNameValue")->editingFinished();
    form.retreiveModel();
    QCOMPARE(profile->getProfileName(), QString("Kept"));
}

void PasswordHintWidgetTest::gating_data()
{
    QTest::addColumn<bool>("hideName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    // Two texts per row, in the order sent: first the password slot's, then the confirmation
    // slot's, which also carries a refusal of the name.
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("valid");
    // An untouched form with its name row emptied shows nothing.
    QTest::newRow("all empty") << false << "" << "" << "" << QStringList{QString(), QString()} << false;
    // The default name counts as typed.
    QTest::newRow("a name only") << false << "Travel" << "" << "" << QStringList{kHintStrength, " "} << false;
    // "abc" has three characters where six are needed, so the password slot reports the strength
    // and the confirmation slot the length.
    QTest::newRow("weak password") << false << "Travel" << "abc" << "" << QStringList{kHintStrength, kHintPasswordLength}
                                   << false;
    // The name comes first: its refusal is the message of the whole check.
    QTest::newRow("weak password, no name") << false << "" << "abc" << "" << QStringList{kHintStrength, kHintRequired}
                                            << false;
    // The first text is empty because the password passes by itself; only the comparison with the
    // confirmation fails.
    QTest::newRow("differing confirmation")
        << false << "Travel" << "abc123" << "abc124" << QStringList{QString(), kHintConfirm} << false;
    // The empty confirmation would fail too, but the name's refusal takes the place of that
    // message.
    QTest::newRow("invalid name, confirmation not typed")
        << false << "a.b" << "abc123" << "" << QStringList{QString(), kHintInvalidChar} << false;
    QTest::newRow("invalid name, passwords pass")
        << false << "a.b" << "abc123" << "abc123" << QStringList{QString(), kHintInvalidChar} << false;
    // The tab stands between two letters, so trimming the name cannot remove it.
    QTest::newRow("a tab in the name, passwords pass")
        << false << "a\tb" << "abc123" << "abc123" << QStringList{QString(), kHintControlChar} << false;
    // The limit counts UTF-8 bytes, not characters: U+00E9 takes two, so 128 of them make 256, one
    // over the limit.
    QTest::newRow("a name of 256 bytes, passwords pass")
        << false << QString(128, QChar(0xe9)) << "abc123" << "abc123" << QStringList{QString(), kHintTooLong}
        << false;
    // 127 times two bytes plus one for "x" makes 255, the longest name that passes.
    QTest::newRow("a name of 255 bytes") << false << QString(127, QChar(0xe9)) + "x" << "abc123" << "abc123"
                                         << QStringList{QString(), QString()} << true;
    // The texts equal those of the row where all is empty; only the verdict tells the two apart.
    QTest::newRow("valid") << false << "Travel" << "abc123" << "abc123" << QStringList{QString(), QString()}
                           << true;
    // Without the name row nothing is held back.
    QTest::newRow("no name row, all empty") << true << "" << "" << "" << QStringList{kHintStrength, " "} << false;
    QTest::newRow("no name row, valid") << true << "" << "Abcdef" << "Abcdef" << QStringList{QString(), QString()}
                                        << true;
}

// With the name row, the preset name is overwritten by the row's own. Without it, "v1.2" stays in
// the model and must not turn a valid password change into a refusal.
void PasswordHintWidgetTest::gating()
{
    QFETCH(bool, hideName);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, valid);
    const QSharedPointer<BackupProfileModel> profile = vault();
    // Refused by the rule for new names (a full stop): a password change
    // does not judge it.
    profile->setProfileName("v1.2");
    PasswordHintWidget form(profile, hideName);
    if (!hideName)
        line(form, "vaultNameValue")->setText(name);
    line(form, "passwordValue")->setText(password);
    line(form, "passwordConfValue")->setText(confirmation);
    // The spies are attached after the fields are filled, so they record only what the check below
    // sends.
    QSignalSpy message(&form, &PasswordHintWidget::signal_checkError);
    QSignalSpy verdict(&form, &PasswordHintWidget::signal_validateForm);
    QCOMPARE(form.retreiveModel(), valid);
    // QTEST reads the column itself. A QFETCH of it would declare a local variable that hides the
    // helper messages().
    QTEST(messages(message), "messages");
    QCOMPARE(verdicts(verdict).size(), 2);
    // The last verdict is the one that matches the returned value; the first may differ, since it
    // comes from the password slot before the check is complete.
    QCOMPARE(verdicts(verdict).last(), valid);
}

// The first check fails for want of a confirmation and gives no reminder. Two passing checks in a
// row give two, so the signal is not limited to the first success or to a change from false to
// true.
void PasswordHintWidgetTest::theReminderFollowsEveryPassingCheck()
{
    PasswordHintWidget form(vault(), true);
    QSignalSpy reminder(&form, &PasswordHintWidget::signal_displayRemindPwdMsg);
    line(form, "passwordValue")->setText("abc123");
    form.retreiveModel();
    QCOMPARE(reminder.count(), 0);
    line(form, "passwordConfValue")->setText("abc123");
    form.retreiveModel();
    form.retreiveModel();
    QCOMPARE(reminder.count(), 2);
}

void PasswordHintWidgetTest::labels_data()
{
    QTest::addColumn<bool>("addStar");
    QTest::addColumn<QStringList>("texts");
    // Required fields end in a star with blanks around it; the optional hint gets four blanks, a
    // suffix of the same number of characters. The texts are listed in the order in which labels()
    // reads the labels.
    QTest::newRow("stars") << true
                           << QStringList{"T(QT_SYNC_IHM_PASSWD_CREATE_SET)  * ",
                                          "T(QT_SYNC_IHM_PASSWD_CREATE_CONFIRM)  * ",
                                          "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT)    ", "T(QT_QJ_VAULT_NAME)  * "};
    QTest::newRow("bare") << false
                          << QStringList{"T(QT_SYNC_IHM_PASSWD_CREATE_SET)", "T(QT_SYNC_IHM_PASSWD_CREATE_CONFIRM)",
                                         "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_HINT)", "T(QT_QJ_VAULT_NAME)"};
}

void PasswordHintWidgetTest::labels()
{
    QFETCH(bool, addStar);
    QFETCH(QStringList, texts);
    PasswordHintWidget form(vault(), false);
    // The stars are set once beforehand. So the first row shows that a second call does not double
    // them, and the second row that they are taken away again.
    form.slot_localize(true);
    form.slot_localize(addStar);
    const QStringList shown{label(form, "passwordLbl")->text(), label(form, "passwordConfLbl")->text(),
                            label(form, "hintLbl")->text(), label(form, "vaultNameLabel")->text()};
    QCOMPARE(shown, texts);
    if (!addStar) {
        form.slot_localize(true);
        // Called without an argument after the stars were set, the slot must give the bare text,
        // as with false.
        form.slot_localize();
        QCOMPARE(label(form, "passwordLbl")->text(), texts.first());
    }
}

void PasswordHintWidgetTest::initialGuiModelEmptiesAllButTheName()
{
    const QSharedPointer<BackupProfileModel> profile = vault();
    PasswordHintWidget form(profile, false);
    line(form, "passwordValue")->setText("abc123");
    line(form, "passwordConfValue")->setText("abc123");
    line(form, "hintValue")->setText("hint");
    // Fills the model first; otherwise its empty passwords and hint below would prove nothing
    // about the reset.
    form.retreiveModel();
    form.initialGuiModel();
    QVERIFY(line(form, "passwordValue")->text().isEmpty() && line(form, "passwordConfValue")->text().isEmpty() &&
            line(form, "hintValue")->text().isEmpty());
    // The three strings joined are empty only if each one is.
    QCOMPARE(profile->getProfilePassword1() + profile->getProfilePassword2() + profile->getProfileHint(), QString());
    QCOMPARE(profile->getProfileName(), QString("My Vault"));
    QCOMPARE(line(form, "vaultNameValue")->text(), QString("My Vault"));
}

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included after
// it.
QX_TEST_CLASS(PasswordHintWidgetTest)
#include "PasswordHintWidgetTest.moc"
