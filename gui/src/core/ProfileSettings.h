#pragma once
// The settings of the open profile, one INI store for the process:
// <install path>/<data folder>/<folder>/<file>, the file being
// "backupConfig.ini" (desktop editions), "vaultConfig.ini" (vault editions),
// "myConfig.ini" (online editions) or "oops_not_set" (any other).
//
// init(folder) opens the store of that profile folder; given another folder
// than the open one it writes the open store out and opens the other one, so
// each profile keeps its own file. The other operations open the store of
// the empty folder (the data folder itself) only when none is open.
//
// "alwaysOnTop" ("true"/"false") defaults to false in vault editions and to
// true elsewhere; "notification" ("on"/"off", default "on") counts only in an
// edition that supports notifications. "restoreStaging" is the staging
// folder of a restore that has not ended (none: no key); it is written out
// at once, since it must be on disk before the restore writes anything.
//
// Threads: the GUI thread only; nothing is locked.

#include <QSettings>
#include <QSharedPointer>
#include <QString>

namespace qx {
namespace core {

class ProfileSettings {
  public:
    static void init(QString folder);

    static bool isAlwaysOnTop();
    static void setAlwaysOnTop(bool onTop);

    static bool isNotifierActivated();
    static void setNotifierStatus(bool on);

    static QString restoreStaging();
    // The empty text removes the key. False when the store could not be
    // written out.
    static bool setRestoreStaging(const QString& path);

    // The open store's file (opens the data folder's when none is open).
    static QString fileName();

    // Tests: closes the store, writing it out.
    static void resetForTesting();

  private:
    ProfileSettings() = delete;

    static void open();

    static QSharedPointer<QSettings> profileSettings_;
    static QString folder_;
};

} // namespace core
} // namespace qx
