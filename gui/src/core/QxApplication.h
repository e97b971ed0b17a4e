#pragma once
// The program's start-up and shut-down.
//
// exec() builds the application object, selects the edition, reads the
// command line, answers --stop/--quickstop (it asks a running copy to quit
// and starts nothing: 0 when a copy answered, 1 and a line on the standard
// error when none did; no display is needed, as only a core application
// object is made for them), refuses an install drive the engine
// cannot write (an "ntfs" drive reported not writable: message, 1), sets up
// and starts the engine's application services, creates the edition's
// application controller, applies the proxy setting and runs the event
// loop. It answers 0 after a normal run, 1 when the start-up was abandoned.
//
// quit(deviceGone) stops the backup engine (not when its drive is gone),
// tears it down, takes the receiver of application events off the engine,
// tears the application services down and ends the loop;
// called before the loop runs, it makes exec() answer 1.
//
// From the controller's creation on, the program listens for a stop request
// of another copy (StopChannel) and treats SIGTERM and SIGINT the same way.
//
// Threads: the GUI thread only.

#include "parser/CommandLineParser.h"

#include <QSharedPointer>
#include <QString>

class QMessageBox;

namespace qx {
namespace branding {
class IBranding;
}
namespace controller {
class AbstractAppController;
}

namespace core {

class QxApplication {
  public:
    static int exec(const QString& productLine, const QString& version, const QString& buildNumber, int& argc,
                    char** argv);
    static void quit(bool deviceGone);
    static const QString* getVersionNumber();
    // The events still queued when the loop has ended are dropped, none
    // delivered: a queued call may hold the last owner of a window, whose
    // destruction must not run inside the application object's own clean-up
    // of the queue (it takes the queue's lock again: the program would hang
    // at its end). exec() does this before the application object goes.
    static void dropPendingEvents();
    // Tests: the version a run would have fixed.
    static void setVersionNumberForTesting(const QString& version) { versionNumber = version; }

    // The message that refuses an install drive the engine cannot write:
    // critical, titled with the edition's application name, one OK button;
    // not yet shown.
    static QMessageBox* makeNtfsRefusal(const branding::IBranding& edition);

    static parser::CommandLineParser commandLine;

  private:
    QxApplication() = delete;

    static int runStopPath();

    static QString versionNumber;
};

} // namespace core
} // namespace qx

extern bool gquit;
extern QSharedPointer<qx::controller::AbstractAppController> appCtrl;
