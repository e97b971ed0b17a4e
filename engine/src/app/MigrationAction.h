#pragma once
// Converts the older data layout, once per start of the engine's application,
// on the main worker. That layout kept its working data in a hidden folder
// ".qxData" of the data path (replaced file versions in "snapshot" or
// "revisions", the options in "qxOptions.xml") and the backed-up folders
// directly in the application path; the current one keeps everything in
// profile folders (ProfileDao). The old layout becomes the default profile:
//
// 1. No ".qxData" folder: nothing but step 6.
// 2. "migration_begin" is pushed; the default profile's backup folder is made.
// 3. Every folder of the application path moves into that backup folder
//    under its own name, except the default profile's folder, folders that
//    hold a profile file (current profiles), anything named ".qxData..." and
//    folders whose name is already taken in the backup folder (they stay
//    where they are).
// 4. Replaced versions: from ".qxData/snapshot", then ".qxData/revisions",
//    working files (a name ending in ".current") and the folders they leave
//    empty are removed first; then the folder replaces the default profile's
//    revisions folder when that is missing or empty, else its entries are
//    merged in wherever the name is free (folders merge recursively).
// 5. The callback receives ".qxData/qxOptions.xml" (the application takes
//    the old options into the default profile). Then ".qxData" is removed
//    when nothing is left in it but the options file the callback took,
//    working files and empty folders; otherwise it is renamed
//    ".qxData.migrated" (the first free name of ".qxData.migrated",
//    ".qxData.migrated.2", ...), kept for the user and not converted again.
//    A failed callback leaves the options file unconsumed.
// 6. "migration_end" is pushed and the observers are told (MigrationFinished-
//    Event), so the application always announces that it has started.
//
// Nothing the user backed up is deleted: what cannot be placed stays in the
// application path or in ".qxData.migrated". File errors of steps 2 to 4
// are written to the trace and the conversion goes on with what could be
// moved. An error of the callback or of step 5 is pushed as an "exception"
// event after the other work of step 5, before "migration_end". Each step
// finds its state on the disk, so a run cut short (the process ending in the
// callback) followed by another run ends as one uninterrupted run would.
//
// Threads: made on the caller's thread, executed once on the main worker;
// the callback and the observers run there.

#include "actions/IAction.h"
#include "app/MigrationFinishedEvent.h"
#include "events/Observable.h"

#include <functional>
#include <memory>
#include <string>

namespace qx {
namespace events {
class EventQueue;
}

namespace app {

class MigrationAction : public actions::IAction, public events::Observable<MigrationFinishedEvent> {
  public:
    typedef std::function<void(const std::wstring& oldOptionsFile)> Callback;

    // The names of working files: a literal ".current" at the end.
    static const char* const kWorkingFilePattern;

    MigrationAction(const std::shared_ptr<events::EventQueue>& eventQueue, const std::wstring& dataPath,
                    const std::wstring& revisionsPath, const std::wstring& applicationPath,
                    const std::wstring& defaultProfilePath, const std::wstring& backupPath,
                    const std::wstring& defaultProfileName, const Callback& migrateCallback);
    ~MigrationAction() override;

    void execute() override;

    // True when the folder has no entry (false when it cannot be read).
    static bool emptyFolder(const std::wstring& folder);
    // Below the folder (nothing when it does not exist): removes every file
    // whose whole path matches the regular expression (Perl syntax, whole
    // text), then every folder left empty, deepest first; the folder itself
    // stays. Links are not followed; file errors are ignored.
    static void removeAllUnusedFiles(const std::wstring& folder, const std::string& pattern);

  private:
    void migrate();
    void moveBackedUpFolders() const;
    void moveRevisions(const std::wstring& source) const;
    void finishOldFolder(bool optionsTaken) const;

    std::wstring m_oldDataFolder;
    std::wstring m_oldSnapshotFolder;
    std::wstring m_revisionsPath;
    std::wstring m_applicationPath;
    std::wstring m_defaultProfilePath;
    std::wstring m_backupPath;
    std::wstring m_defaultProfileName;
    std::shared_ptr<events::EventQueue> m_eventQueue;
    Callback m_migrateCallback;
};

} // namespace app
} // namespace qx
