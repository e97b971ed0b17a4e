#pragma once
// The program's desktop-wide settings, one INI store for the process,
// opened on first use and kept until the process ends:
//   - desktop editions: Qt's user-scope INI "MorvaneDesktop"/"conf";
//   - vault editions: <install path>/<data folder>/vaultConfig.ini;
//   - the others: <install path>/<data folder>/settings.ini.
// Keys stand at the top level. A boolean is a fixed word ("true"/"false",
// "on"/"off") and reads true only on an exact, case-sensitive match.
//
// The proxy password never enters the INI file. It lives in the credential
// store (one entry per settings file, named after the file); a "proxyPwd"
// key left by earlier versions is read while the store has no entry, and
// setProxy removes it (and writes the file out at once, so the old plain
// text leaves the disk). When the store cannot be reached, the password
// given to setProxy lasts for this process only.
//
// isFirstLaunch: the first call reads "firstLaunch" (default "yes") and
// keeps the answer for the process; every call writes "no".
//
// Threads: the GUI thread only; nothing is locked.

#include "core/ICredentialStore.h"
#include "core/Proxy.h"

#include <QSettings>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace core {

class DesktopSettings {
  public:
    static void init();

    static bool hasCreatedOnlineAccount();
    static void setHasCreatedOnlineAccount(bool created);

    static void setProxy(Proxy proxy);
    static Proxy getProxy();

    static QString getLastBackupDate();
    // Now, in the C locale's text form (core/TextDate.h).
    static void setLastBackupDate();

    static bool isIconifyGranted();
    static void setIconifyGranted(bool granted);

    static bool isFirstLaunch();

    static bool isNotifierActivated();
    static void setNotifierStatus(bool on);

    // The credential store of the proxy password (the program's default is
    // the system's, through QtKeychain).
    static void setCredentialStore(QSharedPointer<ICredentialStore> store);
    // The store in use (made on first use), for the program's other secrets.
    static QSharedPointer<ICredentialStore> credentialStore();

    // The open store's file (opens it).
    static QString fileName();

    // Tests: closes the store (writing it out) and forgets the process's
    // cached answers.
    static void resetForTesting();

  private:
    DesktopSettings() = delete;

    static QString credentialKey();
    static QSharedPointer<ICredentialStore> store();

    static QSharedPointer<QSettings> desktopSettings_;
    static QSharedPointer<ICredentialStore> credentials_;
    static int lIsFirstLaunch; // -1 until read
    static bool processPasswordSet_;
    static QString processPassword_;
};

} // namespace core
} // namespace qx
