#pragma once
// The small form of a vault's name, password (twice) and password hint,
// embedded by the vault creation form (name row shown, required labels
// starred) and by the password change dialog (name row hidden, plain
// labels). It writes what is typed into the profile model it shares with its
// host, has the profile rules (core::BackupProfileValidator) judge it, and
// tells the host the verdict (signal_validateForm) and the text for the
// host's error line (signal_checkError; an empty text hides the line). It
// shows no error and has no button of its own.
//
// Typing pause: each keystroke of the user in the name, password or
// confirmation field empties the host's error line at once and (re)starts a
// pause of 2000 ms; when it runs out, retreiveModel() runs once. Any verdict
// ends the pause, so leaving a field (its editing finished) during a pause
// also ends it. Typing in the hint field starts no pause; texts set by code
// start none either.
//
// retreiveModel() writes every field (the name trimmed, the passwords and
// the hint as typed) before anything is judged, then runs the two password
// checks, each of which emits a verdict; it returns the last verdict, the one
// of the whole input with the confirmation. A host calls it before it acts on
// the model and acts only on true.
//
// The message of a check of the whole input is the name's when the shown
// name is refused (the name comes first), else the password's. With the name
// row hidden (a password change) only the password rules judge the input.
// A message is held back (sent as the empty text) while the password, the
// confirmation and the shown name field are all empty, so an untouched form
// shows no error. signal_displayRemindPwdMsg follows every check in which
// the password and its confirmation passed.
//
// Passwords are written into the model as typed, never trimmed or logged.
//
// Threads: the GUI thread only.

#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class PasswordHintWidget;
}

namespace qx {
namespace core {
class BackupProfileValidator;
}
namespace model {
class BackupProfileModel;
}

namespace view {

class PasswordHintWidget : public QWidget {
    Q_OBJECT

  public:
    static const int kTypingPauseMs = 2000;

    // The profile, whether the name row is hidden, and the parent.
    PasswordHintWidget(QSharedPointer<model::BackupProfileModel> profile, bool hideVaultName,
                       QWidget* parent = nullptr);
    ~PasswordHintWidget() override;

    bool retreiveModel();
    // Puts a text into the hint field only (the model is not written).
    void setHintField(const QString& hint);
    void changeLeftAlignment();
    // The width the shown labels need, and a minimum for the label column,
    // so that a host's own rows can line up with the form's.
    int labelsWidth() const;
    void setLabelsMinimumWidth(int width);
    void setFocusPassword();
    // Empties password, confirmation and hint, in the fields and the model;
    // the name stays.
    void initialGuiModel();
    void startIntervalTimer(int intervalMs);
    void checkError(const QString& message);

    bool isPausing() const { return m_timerId != 0; }

  signals:
    void signal_checkError(const QString& errorMessage);
    void signal_validateForm(bool valid);
    void signal_displayRemindPwdMsg();

  public slots:
    // The four labels; with addStar the required ones end in "  * " and the
    // hint in four blanks.
    void slot_localize(bool addStar = false);

  protected:
    void timerEvent(QTimerEvent* event) override;

  private slots:
    void slot_passwordValue_editingFinished();
    void slot_passwordConfValue_editingFinished();
    void slot_hintValue_editingFinished();
    void slot_vaultNameValue_editingFinished();
    void slot_validateForm(bool valid);
    void slot_startTimer();

  private:
    std::unique_ptr<Ui::PasswordHintWidget> m_ui;
    QSharedPointer<model::BackupProfileModel> m_profile;
    QSharedPointer<core::BackupProfileValidator> m_validator;
    int m_timerId = 0;
    bool m_vaultNameShown;
    bool m_lastVerdict = false;
};

} // namespace view
} // namespace qx
