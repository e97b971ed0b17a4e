#pragma once
// The profile manager of the editions that are not desktop editions. It
// follows the engine's start (whether profiles of this computer exist and,
// when the edition uses the companion manager application, whether it is
// installed), the end of the manager's installer and the loading of a
// profile, and announces each with dataChanged().
//
// States after the engine's start: 0 when the edition does not use the
// manager; else 1 when it is not installed, 3 or 4 (without, with profiles
// of this computer) when it is. The default-profile flag is then set exactly
// when no profile of this computer exists.
//
// The installer's end: a failure gives state 2 and changes nothing else; a
// success gives 4 when profiles existed at the engine's start, else 3 with
// the default-profile flag set. Then the installed manager is started, when
// the path names an absolute bundle folder whose program
// (PathTool::getExecutableFile) is a regular file and not a link: that
// program with the one argument "--manager-install", in the bundle's parent
// folder, detached, without a shell. A failure to start it is not reported.
//
// Threads: the GUI thread only.

#include "model/AbstractProfileManager.h"

#include <QStringList>

namespace qx {
namespace model {

class BackupManagerInstallationModel : public AbstractProfileManager {
    Q_OBJECT

  public:
    // Starts a program detached: false when it could not be started.
    typedef bool (*Launcher)(const QString& program, const QStringList& arguments, const QString& folder);

    BackupManagerInstallationModel();
    ~BackupManagerInstallationModel() override;

    // States 3 and 4.
    bool isInstalled() const override;
    void setInstallAsked(bool asked) override { installAsked_ = asked; }
    bool installAsked() const override { return installAsked_; }

    // Tests: what starts the manager (null: the real start).
    static void setLauncherForTesting(Launcher launcher);

  public slots:
    void slot_engineStarted() override;
    void slot_applicationInstallerEnd(bool success, const QString& path);

  private:
    void startManager(const QString& path);

    bool profilesExist_ = false;
    bool installAsked_ = true;
};

} // namespace model
} // namespace qx
