#pragma once
// The rules a new or changed profile must meet before it is created or
// changed: its name, its password (presence, length, strength, confirmation)
// and the e-mail address of its online account. The validator reads the
// profile model at every call (it caches nothing and never writes it), keeps
// the translated text of the last rule that failed, and reports the verdict
// on the whole input by signal_ProfileWidgetValidation.
//
// Lengths are counted in UTF-16 units; "trimmed" means without white space at
// either end.
//
// Name (profileNameValidate), on the name as stored: a blank name is a
// required field; fewer than 3 units (blanks at the ends counting) is too
// short; more than 255 bytes of UTF-8 once trimmed (a folder's longest name)
// is too long; any of \ / : * ? " < > . | is refused, and so is a control
// character (U+0000 to U+001F, U+007F to U+009F: the invalid-character text
// and a line that names them). The error text is emptied first, so a valid
// name leaves it empty.
//
// Strength (passwordTypeValidate): at least two of four classes occur
// anywhere: ASCII lower case, ASCII upper case, ASCII digit, and a character
// that is no letter, number, mark or underscore (a blank counts). A letter
// outside ASCII counts for no class.
//
// Password (passwordValidate), P and C as typed: a blank P gives the error
// text " " (not empty, but nothing to read); a trimmed P under 6 units the
// length text; a weak P the strength text; P equal to C (exactly) passes
// without touching the error text; an empty C fails without touching it (the
// confirmation is not typed yet); any other C gives the confirmation text.
// Passwords are never trimmed for comparison, changed or logged.
//
// Whole input (createProfileValide): an encrypted profile needs the name and
// then the password rule (not run when the name fails); any other profile
// the name rule only. With setPasswordsOnly(true) (a password change, whose
// profile keeps its name whatever the rule for new names says) the password
// rule alone decides, the error text emptied first. The verdict is emitted at every call, changed or not.
// signal_profileNameValidation, signal_pwdNameValidation and
// signal_pwdConfValidation are declared for hosts and never emitted.
//
// checkEmailValidity judges the online login with tools::validateEmail and
// leaves the stored error text alone.
//
// Every text is AppActionController::translate of its key at the moment of
// the check. Threads: the GUI thread only.

#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace model {
class BackupProfileModel;
}

namespace core {

class BackupProfileValidator : public QObject {
    Q_OBJECT

  public:
    explicit BackupProfileValidator(QSharedPointer<model::BackupProfileModel> profile);

    bool profileNameValidate();
    bool passwordTypeValidate(const QString& password);
    bool passwordValidate();

    // The rule's error text, or the empty text when it passes.
    QString checkUserNameValidity();
    // The strength rule alone on the typed password.
    QString checkPasswordValidity();
    QString checkPasswordConfValidity();
    QString checkEmailValidity();

    void createProfileValide();

    QString errorText() const { return m_error; }
    void setPasswordsOnly(bool passwordsOnly) { m_passwordsOnly = passwordsOnly; }

    static const int kMinimumNameLength = 3;
    static const int kMinimumPasswordLength = 6;
    static const int kMaximumNameBytes = 255;

  signals:
    void signal_ProfileWidgetValidation(bool valid);
    void signal_profileNameValidation(QString message);
    void signal_pwdNameValidation(QString message);
    void signal_pwdConfValidation(QString message);

  private:
    QSharedPointer<model::BackupProfileModel> m_profile;
    QString m_error;
    bool m_passwordsOnly = false;
};

} // namespace core
} // namespace qx
