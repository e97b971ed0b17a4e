// The profile input rules over the fake engine (texts "T(key)"): names,
// passwords with their confirmation, the verdict on the whole input, and the
// e-mail address of the online account.
#include "support/QxTest.h"

#include "core/BackupProfileValidator.h"
#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "vault/Verdicts.h"

#include <QSignalSpy>
#include <QTest>

using qx::core::BackupProfileValidator;
using qx::model::BackupProfileModel;

namespace {

// The expected texts are built from the keys as "T(key)", so the tests check which message is
// chosen and not its wording in some language.
const QString kRequired = "T(QT_BACKUP_BCKP_PROFILE_REQUIRED_FIELD_ERROR)";
// The message is put together from two translated parts with the minimum, 3, between them.
const QString kNameLength = "T(QT_BACKUP_BCKP_PROFILE_NAME_LENGTH_ERROR) 3 T(QT_BACKUP_BCKP_PROFILE_CHARACTERS)";
const QString kInvalidChar = "T(QT_BACKUP_BCKP_PROFILE_NAME_INVALID_CHAR_ERROR) : . ? * / \\ < > | \"";
// The control character message starts with the whole invalid character message. The tests compare
// full strings, so the two cannot be mistaken for each other. This constant must stay below
// kInvalidChar, because objects in one file are initialized from top to bottom.
const QString kControlChar = kInvalidChar + " T(QT_BACKUP_BCKP_PROFILE_NAME_CONTROL_CHAR_ERROR)";
const QString kTooLong = "T(QT_BACKUP_BCKP_PROFILE_NAME_TOO_LONG_ERROR)";
const QString kPasswordLength =
    "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_LENGTH_ERROR) 6 T(QT_BACKUP_BCKP_PROFILE_CHARACTERS)";
const QString kStrength = "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_STRENGTH_ERROR)";
const QString kConfirm = "T(QT_BACKUP_BCKP_PROFILE_PASSWORD_CONFIRM_ERROR)";
const QString kEmail = "T(QT_SYNC_INVALID_EMAIL_FORMAT)";

// The profile is made encrypted so that the password rules apply to it. Tests that keep the
// returned pointer change the profile after the validator is built, and the validator judges the
// current values because both share one object.
QSharedPointer<BackupProfileModel> vault(const QString& name, const QString& password = QString(),
                                         const QString& confirmation = QString())
{
    QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    profile->setEncrypted(true);
    profile->setProfileName(name);
    profile->setProfilePassword1(password);
    profile->setProfilePassword2(confirmation);
    return profile;
}

} // namespace

// The rows of the _data functions feed the function of the same name. The other tests follow one
// validator through several calls, where the order of the calls matters because the error text is
// kept between them.
class BackupProfileValidatorTest : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void names_data();
    void names();
    void passwords_data();
    void passwords();
    void anUntypedConfirmationKeepsTheText();
    void theVerdictIsEmittedAtEveryCall();
    void anUnencryptedProfileNeedsOnlyItsName();
    void aPasswordChangeIgnoresTheName();
    void strengthAloneIgnoresLength();
    void emails_data();
    void emails();
};

void BackupProfileValidatorTest::init()
{
    // Clears what an earlier test may have set in the fake engine, which supplies the texts
    // compared here.
    qx::fake::reset();
}

void BackupProfileValidatorTest::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "" << kRequired;
    QTest::newRow("blanks") << "   " << kRequired;
    // A tab is a control character too, yet the answer is "required": a name of nothing but white
    // space is sorted out before its characters are judged.
    QTest::newRow("tab and blank") << "\t " << kRequired;
    // Two characters, one below the minimum of 3.
    QTest::newRow("ab") << "ab" << kNameLength;
    QTest::newRow("abc") << "abc" << "";
    // Accepted, because the leading blank counts towards the length: " ab" is three characters.
    // The minimum is measured on the text as typed, unlike the 255 byte limit further down.
    QTest::newRow("blank then ab") << " ab" << "";
    QTest::newRow("inner blank") << "my vault" << "";
    QTest::newRow("outside ASCII") << QString::fromUtf8("été") << "";
    // Two UTF-16 units for the first character.
    QTest::newRow("astral then a") << QString::fromUtf8("\xF0\x9F\x94\x92" "a") << "";
    // One visible character but two UTF-16 units, so it falls short of 3. With the "a" of the row
    // above it reaches exactly 3.
    QTest::newRow("astral alone") << QString::fromUtf8("\xF0\x9F\x94\x92") << kNameLength;
    // The ten refused characters, each put in the middle of an otherwise valid name so that
    // nothing else can cause the error.
    const QString refused = "\\/:*?\"<>.|";
    for (const QChar c : refused)
        QTest::newRow(qPrintable("refused " + QString(c))) << "ab" + QString(c) + "cd" << kInvalidChar;
    QTest::newRow("refused at the end") << "vault." << kInvalidChar;
    // A folder's name takes 255 bytes of UTF-8 at most, counted trimmed.
    QTest::newRow("255 bytes") << QString(255, 'a') << "";
    QTest::newRow("256 bytes") << QString(256, 'a') << kTooLong;
    // 259 characters as typed, 255 once the two blanks on either side are trimmed off.
    QTest::newRow("255 bytes within blanks") << "  " + QString(255, 'a') + "  " << "";
    // The letter takes two bytes in UTF-8, so 128 of them make 256, one over the limit, although
    // the name has only 128 characters.
    QTest::newRow("128 two-byte letters") << QString(128, QChar(0xe9)) << kTooLong;
    // 64 times 4 bytes is again 256. Counted in UTF-16 units the name would be just 128 long.
    QTest::newRow("64 four-byte characters") << QString::fromUtf8("\xF0\x9F\x94\x92").repeated(64) << kTooLong;
    // Control characters: C0, DEL and C1.
    for (const ushort c : {0x01, 0x09, 0x0a, 0x1f, 0x7f, 0x80, 0x9f})
        QTest::newRow(qPrintable("control " + QString::number(c, 16))) << "ab" + QString(QChar(c)) + "cd"
                                                                       << kControlChar;
    // U+00A0 comes directly after U+009F, the last of the C1 range, so this row pins the upper end
    // of the check.
    QTest::newRow("no-break space is no control") << QString("ab") + QChar(0xa0) + "cd" << "";
}

void BackupProfileValidatorTest::names()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    BackupProfileValidator validator(vault(name));
    // The rule is read in three ways: as a yes or no, as the text stored by that call, and as the
    // text returned by checkUserNameValidity(). The three must agree.
    QCOMPARE(validator.profileNameValidate(), error.isEmpty());
    QCOMPARE(validator.errorText(), error);
    QCOMPARE(validator.checkUserNameValidity(), error);
}

void BackupProfileValidatorTest::passwords_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("error");
    // Five characters against a minimum of 6. Password and confirmation are equal, so the length
    // is the one thing wrong.
    QTest::newRow("five characters") << "abc12" << "abc12" << false << kPasswordLength;
    // Nine characters as typed but five when trimmed. Surrounding blanks do not help a password
    // reach its length, though they do for a name.
    QTest::newRow("five within blanks") << "  abc12  " << "  abc12  " << false << kPasswordLength;
    // Long enough, but of one class of characters. Two are needed out of lower case, upper case,
    // digits and other characters such as punctuation or a blank.
    QTest::newRow("six lower case") << "abcdef" << "abcdef" << false << kStrength;
    QTest::newRow("six digits") << "123456" << "123456" << false << kStrength;
    // Accented letters count towards the length but not as one of the classes.
    QTest::newRow("six accented") << QString::fromUtf8("éèêëàâ") << QString::fromUtf8("éèêëàâ") << false
                                  << kStrength;
    // The digits are the one class found here, so adding accented letters to them does not make a
    // second.
    QTest::newRow("accented and digits") << QString::fromUtf8("ééé123") << QString::fromUtf8("ééé123") << false
                                         << kStrength;
    // Letters with combining accents: the marks are word characters.
    const QString decomposed = QString("e\u0301").repeated(6);
    QTest::newRow("combining marks") << decomposed << decomposed << false << kStrength;
    // Seven blanks are treated like an empty password: refused, with a single blank as the text.
    // That differs from the empty text of an accepted password.
    QTest::newRow("blanks only") << "       " << "       " << false << " ";
    QTest::newRow("empty") << "" << "" << false << " ";
    QTest::newRow("lower and digits") << "abc123" << "abc123" << true << "";
    QTest::newRow("upper and lower") << "Abcdef" << "Abcdef" << true << "";
    QTest::newRow("lower and punctuation") << "abc!de" << "abc!de" << true << "";
    // An inner blank counts as a class of its own, so it does the same for "abc de" as the "!"
    // does in the row above.
    QTest::newRow("lower and inner blank") << "abc de" << "abc de" << true << "";
    QTest::newRow("underscore is no class") << "abc_de" << "abc_de" << false << kStrength;
    // The blanks are typed in both fields and the password still passes. The row on trailing
    // blanks below shows that the comparison of the two is made untrimmed.
    QTest::newRow("kept untrimmed") << " abc123 " << " abc123 " << true << "";
    // The confirmation must match exactly, including upper and lower case.
    QTest::newRow("confirmation in other case") << "abc123" << "ABC123" << false << kConfirm;
    QTest::newRow("confirmation with trailing blank") << "abc123" << "abc123 " << false << kConfirm;
    // No message while the confirmation is not typed.
    QTest::newRow("confirmation empty") << "abc123" << "" << false << "";
}

void BackupProfileValidatorTest::passwords()
{
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    QFETCH(bool, valid);
    QFETCH(QString, error);
    // The name is a valid one, so the verdict and the text depend on the passwords alone.
    BackupProfileValidator validator(vault("My Vault", password, confirmation));
    QSignalSpy verdict(&validator, &BackupProfileValidator::signal_ProfileWidgetValidation);
    validator.createProfileValide();
    // Comparing with a list of one value also checks that a single call emits a single verdict.
    QCOMPARE(verdicts(verdict), QList<bool>{valid});
    QCOMPARE(validator.errorText(), error);
    QCOMPARE(validator.checkPasswordConfValidity(), error);
}

void BackupProfileValidatorTest::anUntypedConfirmationKeepsTheText()
{
    // Two things are wrong at once: the name is too short and the confirmation is empty. Just the
    // first has a message.
    const QSharedPointer<BackupProfileModel> profile = vault("ab", "abc123", "");
    BackupProfileValidator validator(profile);
    QVERIFY(!validator.profileNameValidate());
    // Fails without writing a text, so the message of the name check above is still stored
    // afterwards.
    QVERIFY(!validator.passwordValidate());
    QCOMPARE(validator.errorText(), kNameLength);
    // The whole input: the name's message stands, the password rule adds none.
    QSignalSpy verdict(&validator, &BackupProfileValidator::signal_ProfileWidgetValidation);
    validator.createProfileValide();
    QCOMPARE(verdicts(verdict), QList<bool>{false});
    QCOMPARE(validator.checkPasswordConfValidity(), kNameLength);
    // With the name corrected the verdict stays false, as the confirmation is still missing, but
    // the stored text must be cleared. Otherwise the user would go on seeing an error that no
    // longer applies.
    profile->setProfileName("abc");
    validator.createProfileValide();
    QCOMPARE(verdicts(verdict), (QList<bool>{false, false}));
    QCOMPARE(validator.errorText(), QString());
}

void BackupProfileValidatorTest::theVerdictIsEmittedAtEveryCall()
{
    const QSharedPointer<BackupProfileModel> profile = vault("ab", "abc123", "abc123");
    BackupProfileValidator validator(profile);
    QSignalSpy verdict(&validator, &BackupProfileValidator::signal_ProfileWidgetValidation);
    validator.createProfileValide();
    validator.createProfileValide();
    profile->setProfileName("abc");
    validator.createProfileValide();
    validator.createProfileValide();
    // Two calls without a change in between give the same verdict twice. A listener is told after
    // each check, not just when the answer flips.
    QCOMPARE(verdicts(verdict), (QList<bool>{false, false, true, true}));
    // The three other signals are never emitted.
    QSignalSpy name(&validator, &BackupProfileValidator::signal_profileNameValidation);
    QSignalSpy password(&validator, &BackupProfileValidator::signal_pwdNameValidation);
    QSignalSpy confirmation(&validator, &BackupProfileValidator::signal_pwdConfValidation);
    // A confirmation that does not match is where a signal about the confirmation might be
    // expected, yet the three counts add up to 0.
    profile->setProfilePassword2("other1");
    validator.createProfileValide();
    QCOMPARE(name.count() + password.count() + confirmation.count(), 0);
}

void BackupProfileValidatorTest::anUnencryptedProfileNeedsOnlyItsName()
{
    // "x" and "y" are too short and differ from each other, so a true verdict proves that the
    // passwords are not looked at.
    const QSharedPointer<BackupProfileModel> profile = vault("abc", "x", "y");
    profile->setEncrypted(false);
    BackupProfileValidator validator(profile);
    QSignalSpy verdict(&validator, &BackupProfileValidator::signal_ProfileWidgetValidation);
    validator.createProfileValide();
    // Three characters, long enough, so the colon alone causes the refusal.
    profile->setProfileName("a:b");
    validator.createProfileValide();
    QCOMPARE(verdicts(verdict), (QList<bool>{true, false}));
    QCOMPARE(validator.errorText(), kInvalidChar);
}

// A password change judges the passwords alone: the vault keeps its name.
void BackupProfileValidatorTest::aPasswordChangeIgnoresTheName()
{
    // The dot makes this name invalid for a new profile. The first call shows that; after
    // setPasswordsOnly(true) the same profile passes.
    const QSharedPointer<BackupProfileModel> profile = vault("v1.2", "abc123", "abc123");
    BackupProfileValidator validator(profile);
    QSignalSpy verdict(&validator, &BackupProfileValidator::signal_ProfileWidgetValidation);
    validator.createProfileValide();
    QCOMPARE(validator.errorText(), kInvalidChar);
    validator.setPasswordsOnly(true);
    validator.createProfileValide();
    QCOMPARE(validator.errorText(), QString());
    // Wrong in the last character only. The passwords are still judged in this mode, so the third
    // verdict is false again.
    profile->setProfilePassword2("abc124");
    validator.createProfileValide();
    QCOMPARE(verdicts(verdict), (QList<bool>{false, true, false}));
    QCOMPARE(validator.errorText(), kConfirm);
}

void BackupProfileValidatorTest::strengthAloneIgnoresLength()
{
    // Three characters, below the minimum of 6, and no confirmation. Neither matters to
    // checkPasswordValidity(), which finds lower case and a digit and is content.
    const QSharedPointer<BackupProfileModel> profile = vault("abc", "a1b", "");
    BackupProfileValidator validator(profile);
    QCOMPARE(validator.checkPasswordValidity(), QString());
    profile->setProfilePassword1("abc");
    QCOMPARE(validator.checkPasswordValidity(), kStrength);
    // Takes the text directly instead of from the profile: "A b" has upper case, a blank and lower
    // case.
    QVERIFY(validator.passwordTypeValidate("A b"));
}

void BackupProfileValidatorTest::emails_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("valid");
    QTest::newRow("lower case") << "jane.doe@example.org" << true;
    QTest::newRow("upper case") << "JANE.DOE@EXAMPLE.ORG" << true;
    QTest::newRow("empty") << "" << false;
    // The last part of the address is refused with one letter here and with seven in the next row,
    // while the three letters of "org" pass.
    QTest::newRow("last label of one letter") << "jane@example.o" << false;
    QTest::newRow("last label of seven letters") << "jane@example.abcdefg" << false;
    QTest::newRow("no at sign") << "jane.example.org" << false;
}

void BackupProfileValidatorTest::emails()
{
    QFETCH(QString, login);
    QFETCH(bool, valid);
    // The name is too short on purpose: its message must be in store before the address is
    // checked.
    const QSharedPointer<BackupProfileModel> profile = vault("ab");
    profile->setOnlineLogin(login);
    BackupProfileValidator validator(profile);
    QVERIFY(!validator.profileNameValidate());
    // The result is handed back as the return value and leaves the stored text alone, so checking
    // the address cannot wipe out the message about the name.
    QCOMPARE(validator.checkEmailValidity(), valid ? QString() : kEmail);
    // The stored error is the name's still.
    QCOMPARE(validator.errorText(), kNameLength);
}

QX_TEST_CLASS(BackupProfileValidatorTest)
#include "BackupProfileValidatorTest.moc"
