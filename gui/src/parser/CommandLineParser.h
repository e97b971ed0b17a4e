#pragma once
// The program's command line read into one set of options: an action (a
// number), flags and values. The program keeps one parser for its whole run,
// filled once at start-up; parsing never fails and reports nothing.
//
// parse() walks the arguments in order (the program's path included). For
// each argument "--stop" is tested alone (equal: action 1); then a chain of
// tests is tried in a fixed order and the first that succeeds acts:
// "--quickstop" (equal: action 4), then every other option by a
// case-sensitive "contains" test: --moveto (2), --reset (3), --changepassword
// (5), --q9, --skipInstaller, --skipSplashscreen, --datapath, --data-path,
// --profile, --pwd, --oldpwd, --newpwd, --force-backup, --no-autoscan,
// --manager-install, --uninstall (6), --no-auto-update, --revision,
// --branding, --launch-by-manager, --minimized. A value is written in the
// same argument as its option: it is the argument without any "=" or
// double quote and without every occurrence of the option's name. A data
// path also becomes the install path at once (InstallPathSingleton) and
// sets skipInstaller. parse() only ever sets fields, so later arguments and
// later calls add to what earlier ones set.
//
// wipePasswords() overwrites, in the process's own argument memory, every
// argument whose winning test is --pwd, --oldpwd or --newpwd, so that the
// password is gone from /proc/<pid>/cmdline and from every later reading of
// the argument vector (QCoreApplication::arguments(), the vector handed to
// the engine). Arguments are never logged.
//
// Threads: the GUI thread; nothing is locked.

#include <QString>
#include <QStringList>

namespace qx {
namespace parser {

class CommandLineParser {
  public:
    enum Action : int {
        ACTION_NONE = 0,
        ACTION_STOP = 1,
        ACTION_MOVETO = 2,
        ACTION_RESET = 3,
        ACTION_QUICKSTOP = 4,
        ACTION_CHANGEPASSWORD = 5,
        ACTION_UNINSTALL = 6,
    };

    // The login options; the controllers keep the address getLoginPolicy
    // hands out for the whole run.
    struct LoginPolicy {
        bool useProfile = false;
        bool forceBackup = false;
        bool noAutoScan = false;
        bool managerInstall = false;
        QString profile;
        QString password;    // "--pwd" and "--oldpwd"
        QString newPassword; // "--newpwd"
    };

    CommandLineParser() = default;
    virtual ~CommandLineParser() = default;

    void parse(const QStringList& arguments);
    // The action parse() would find in the arguments, found without setting
    // anything (usable before the application object exists).
    static int actionIn(const QStringList& arguments);

    // Overwrites the password values in argv[0..argc) in place (see above).
    static void wipePasswords(int argc, char** argv);

    int getAction() const { return action; }
    bool isQ9() const { return q9; }
    bool isSkipInstaller() const { return skipInstaller; }
    bool isSkipSplashscreen() const { return skipSplashscreen; }
    const QString* getDatapath() const { return &datapath; }
    LoginPolicy* getLoginPolicy() { return &loginPolicy; }
    const QString* getBrandingName() const { return &brandingName; }
    const QString* getSvnRevision() const { return &svnRevision; }
    bool isAutoUpdateEnabled() const { return autoUpdateEnabled; }
    bool isLaunchedByManager() const { return launchedByManager; }
    bool isStartMinimized() const { return startMinimized; }

    // Sets useProfile and forceBackup to false.
    CommandLineParser& resetLoginPolicy();
    // Sets forceBackup to true.
    CommandLineParser& overrideForceBackupPolicy();

  private:
    int action = ACTION_NONE;
    bool q9 = false;
    bool skipInstaller = false;
    bool skipSplashscreen = false;
    QString datapath;
    LoginPolicy loginPolicy;
    QString brandingName;
    QString svnRevision;
    bool autoUpdateEnabled = true;
    bool launchedByManager = false;
    bool startMinimized = false;
};

} // namespace parser
} // namespace qx
