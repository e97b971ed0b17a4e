#pragma once
// Where the program runs from: the bundle path of the running program, the
// install folder (the folder that holds the bundle; in the desktop editions
// a data folder under the user's application data folder, created when
// missing), the facts of the install folder's drive (USB vendor and product
// ids, serial number, free space, whether the install folder is the drive's
// root) and the names of the temporary folders.
//
// The drive of the install folder is the drive of the engine's list as the
// drives model reads it (ConnectedDrivesModelv2::parse_devices, without
// read-only drives, and without system disks unless the edition is the
// desktop application) whose canonical folder is the longest
// whole-component prefix of the install folder's canonical path, compared
// with letter case: "/media/u/KEY" never holds "/media/u/KEY2". When no drive
// holds it, the facts are emptied and isRootDrive is false.
//
// The update folder and the off-drive restore folder lie in the user's
// private temporary folder (PrivateTempFolder); the on-drive restore folder
// lies under the install path. A temporary path is the empty text when its
// base is unknown (no private folder, or an install folder that does not
// exist), never a path at the file system's root. Nothing is created here.
//
// The first call of getInstallPath, isRootDrive or getTemporaryUpdatePath
// computes the install folder (init) when none was set; the facts' getters
// never do.
//
// Threads: the GUI thread only; nothing is locked.

#include <QDir>
#include <QString>

namespace qx {
namespace core {

class InstallPathSingleton {
  public:
    // The canonical install folder in native separators; the empty text when
    // the folder does not exist.
    static QString getInstallPath();
    // Sets the install folder (a path ending in ":" gets a separator) and
    // reads its drive's facts; the flag has no effect.
    static void setInstallPath(const QString& path, bool flag);
    // Computes the default install folder and sets it.
    static void init();
    // The bundle (the folder whose name ends in ".app") of the running
    // program, or the executable itself outside a bundle.
    static QString getCurrentExecutablePath();
    // The running program's executable file (the test's stand-in when one
    // is set).
    static QString getExecutableFile();
    static bool isRootDrive();
    // The canonical folder of the engine's drive that holds `path` (the
    // same rule as the install folder's drive); empty when none does.
    static QString getDriveFolder(const QString& path);
    static QString getTemporaryUpdatePath();
    static QString getTemporaryRestorePath(bool onDrive);
    static QString getVid();
    static QString getPid();
    static QString getSerial();
    static QString getFreeSpace();

    // Tests: the executable file to use in place of the running one (the
    // empty text restores the real one), and the state of a freshly loaded
    // program.
    static void setExecutableFileForTesting(const QString& file);
    static void resetForTesting();

  private:
    InstallPathSingleton() = delete;

    static QString executableFile();

    static QDir installPath_;
    static QString vid_;
    static QString pid_;
    static QString serial_;
    static QString freeSpace_;
    static bool lFirstTimeDone_;
    static bool isRoot_;
    static QString executableForTesting_;
};

} // namespace core
} // namespace qx
