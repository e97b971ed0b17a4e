#pragma once
// The backup editions' login flow: behind each login window, living as long
// as it. It shows the profile chooser, or opens the profile the command line
// names without showing anything (silent mode), opens the chosen profile in
// the engine and turns the engine's answers into the window's signals.
//
// openChooseProfile(): without a command-line profile, the chooser. With
// one, the first listed profile of that name that is available here gets
// the command-line password and is opened silently; none such gives the
// chooser.
//
// slot_openProfile() opens the login model's profile: the name must be one
// path component (it becomes a folder of the profile's settings) and the
// engine must read it; the backup product line then asks the engine to load
// it (the answer comes later: kind 8 loaded, 51 wrong password). Once open,
// the profile's settings are opened; the sync product line, which loads
// nothing in the engine, goes to the main screen at once, a profile without
// password getting the profile's placeholder secret (placeholderPassword).
// A failure reports signal_profileOpenError(true); for a command-line
// profile it is fatal: the message, then the quit.
//
// Engine answers: kind 8 gives the main screen (whoever asked); kind 51 the
// chooser for a command-line profile, else signal_profileOpenError(false);
// kind 65 (the profile's options file is missing) the message, then the
// quit, posted to the event loop. After kind 8 or 51 the command-line
// password is wiped from the login options: nothing needs it any more.
// Passwords are never logged.
//
// placeholderPassword(name): a random secret of 16 bytes (hex), one per
// profile, kept in the desktop settings' credential store; when the store
// cannot be reached it lasts for this process.
//
// Threads: the GUI thread only.

#include "core/RequestResult.h"
#include "parser/CommandLineParser.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace core {
class AppActionController;
class IActionController;
} // namespace core
namespace model {
class LoginProfileModel;
class ProfileModel;
} // namespace model

namespace controller {

class LoginController : public QObject {
    Q_OBJECT

  public:
    LoginController();
    ~LoginController() override;

    void intialize(bool state);
    // The flag has no effect.
    void changeState(bool state);
    void openChooseProfile();
    bool isSilentMode() const;

    // The first profile of the list named `name` and available here; null
    // when there is none.
    static QSharedPointer<model::ProfileModel>
    findAvailableProfile(const QList<QSharedPointer<model::ProfileModel> >& profiles, const QString& name);
    static QString placeholderPassword(const QString& profileName);

  public slots:
    void slot_openProfile();

  protected slots:
    void slot_processRequestResult(qx::core::lastRequestType_t kind, qx::core::RequestResult result);

  signals:
    void signal_openChooseProfile();
    void signal_openMainScreen();
    void signal_profileOpenError(bool isErrorName = false);
    void signal_languageChanged();
    void signal_showPleaseWait();
    void signal_hidePleaseWait();

  private:
    void forgetCommandLinePassword();

    parser::CommandLineParser::LoginPolicy* loginOptions_;
    QSharedPointer<model::LoginProfileModel> loginModel_;
    QSharedPointer<core::IActionController> backupActions_;
    QSharedPointer<core::AppActionController> appServices_;
    bool silentMode_ = false;
};

} // namespace controller
} // namespace qx
