/*
 * Converts the old data folder into the default profile by moving entries on the disk. execute
 * brackets the work with begin and end events, while migrate runs the steps in a fixed order:
 * backed-up folders, replaced versions, options callback, then the fate of the old folder. No
 * progress is stored; each step looks at the disk again through kindOf, entriesOf and emptyFolder,
 * so moved entries are not met a second time. The helpers decide by the kind of the target whether
 * to move, merge or leave an entry.
 */
#include "app/MigrationAction.h"

#include "app/MigrationBeginEvent.h"
#include "app/MigrationEndEvent.h"
#include "app/PathProvider.h"
#include "coreres/CoreRes.h"
#include "dbg/Log.h"
#include "events/EventQueue.h"
#include "events/ExceptionEvent.h"
#include "tools/FileException.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <boost/regex.hpp>
#include <boost/thread/exceptions.hpp>

#include <dirent.h>
#include <sys/stat.h>

#include <exception>
#include <vector>

namespace qx {
namespace app {

using tools::FileSystemTools;

// Matched against a whole path, hence the leading (.*): "/d/a.current" matches, "/d/a.current.txt"
// and "/d/acurrent" do not. onlyConsumedLeft tests the same ending with its own literal, so the
// two must change together.
const char* const MigrationAction::kWorkingFilePattern = "^((.*)\\.current)$";

namespace {

const wchar_t kOldFolderName[] = L".qxData";
const wchar_t kOldOptionsName[] = L"qxOptions.xml";

enum Kind { NONE, FOLDER, OTHER };

// lstat does not follow links, so a link to a folder is OTHER and the recursive helpers do not
// enter it. NONE covers a missing path and also one that lstat fails on or that cannot be
// narrowed.
Kind kindOf(const std::wstring& path)
{
    struct stat st;
    try {
        if (::lstat(tools::narrowPath(path).c_str(), &st) != 0)
            return NONE;
    } catch (const tools::FileException&) {
        return NONE;
    }
    return S_ISDIR(st.st_mode) ? FOLDER : OTHER;
}

// The entries of a folder whose names are valid text; an unreadable folder
// has none. A name that is not valid text is never touched here.
std::vector<std::wstring> entriesOf(const std::wstring& folder, bool* skippedSome = nullptr)
{
    // The names are collected before the caller sees them, so callers can move or remove entries
    // while looping without disturbing an open directory stream.
    std::vector<std::wstring> names;
    DIR* dir = nullptr;
    try {
        dir = ::opendir(tools::narrowPath(folder).c_str());
    } catch (const tools::FileException&) {
    }
    if (dir == nullptr)
        return names;
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        try {
            names.push_back(tools::widenPath(name));
        } catch (const tools::FileException&) {
            // Only ever set, not cleared: the caller has to start it at false.
            if (skippedSome)
                *skippedSome = true;
        }
    }
    return names;
}

std::wstring join(const std::wstring& folder, const std::wstring& name)
{
    return folder + L"/" + name;
}

bool endsWith(const std::wstring& text, const std::wstring& end)
{
    // The size test must come first, because the subtraction is unsigned: for "a.txt" and
    // ".current", 5 - 8 would wrap around to a huge position.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Moves the entries of `from` into `to` wherever the name is free; folders
// of the same name merge. What cannot be placed stays in `from`.
void mergeInto(const std::wstring& from, const std::wstring& to, dbg::Log& log)
{
    // A free name moves its whole subtree in one call; only folders present on both sides are
    // entered. With "a/x" on both sides and "a/y" only in the source, y moves, x stays, and the
    // source's "a" stays with it. An error from a move ends the merge and leaves the remaining
    // entries in the source.
    for (const std::wstring& name : entriesOf(from)) {
        const std::wstring source = join(from, name);
        const std::wstring target = join(to, name);
        const Kind targetKind = kindOf(target);
        if (targetKind == NONE) {
            FileSystemTools::move(source, target);
        } else if (targetKind == FOLDER && kindOf(source) == FOLDER) {
            mergeInto(source, target, log);
            if (MigrationAction::emptyFolder(source))
                FileSystemTools::remove(source);
        } else {
            log << "kept, the name is taken: " << tools::narrow(source);
        }
    }
}

// Whether nothing but consumed items is left below the folder: the options
// file (when taken, at the top only), working files and empty folders.
bool onlyConsumedLeft(const std::wstring& folder, bool top, bool optionsTaken)
{
    // A name that could not be converted is absent from the loop, so this flag makes the folder
    // count as not consumed.
    bool skipped = false;
    for (const std::wstring& name : entriesOf(folder, &skipped)) {
        const std::wstring path = join(folder, name);
        const Kind kind = kindOf(path);
        if (kind == FOLDER) {
            // Passing false for `top` makes an options file in a subfolder count as something left
            // over.
            if (!onlyConsumedLeft(path, false, optionsTaken))
                return false;
        } else if (!(top && optionsTaken && name == kOldOptionsName) && !endsWith(name, L".current")) {
            return false;
        }
    }
    return !skipped;
}

} // namespace

// m_oldSnapshotFolder is built from m_oldDataFolder, which works because the header declares
// m_oldDataFolder first; keep that order.
MigrationAction::MigrationAction(const std::shared_ptr<events::EventQueue>& eventQueue,
                                 const std::wstring& dataPath, const std::wstring& revisionsPath,
                                 const std::wstring& applicationPath, const std::wstring& defaultProfilePath,
                                 const std::wstring& backupPath, const std::wstring& defaultProfileName,
                                 const Callback& migrateCallback)
    : m_oldDataFolder(PathProvider::completeAndNormalize(join(dataPath, kOldFolderName))),
      m_oldSnapshotFolder(join(m_oldDataFolder, L"snapshot")),
      m_revisionsPath(PathProvider::completeAndNormalize(revisionsPath)),
      m_applicationPath(PathProvider::completeAndNormalize(applicationPath)),
      m_defaultProfilePath(PathProvider::completeAndNormalize(defaultProfilePath)),
      m_backupPath(PathProvider::completeAndNormalize(backupPath)), m_defaultProfileName(defaultProfileName),
      m_eventQueue(eventQueue), m_migrateCallback(migrateCallback)
{
    // execute pushes to the queue without testing it, so a null one is refused here.
    if (!m_eventQueue)
        throw std::invalid_argument("MigrationAction: no event queue");
}

MigrationAction::~MigrationAction() = default;

// Compares raw names instead of using entriesOf, so an entry whose name is not valid text still
// makes the folder non-empty.
bool MigrationAction::emptyFolder(const std::wstring& folder)
{
    DIR* dir = nullptr;
    try {
        dir = ::opendir(tools::narrowPath(folder).c_str());
    } catch (const tools::FileException&) {
    }
    if (dir == nullptr)
        return false;
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            return false;
    }
    return true;
}

void MigrationAction::removeAllUnusedFiles(const std::wstring& folder, const std::string& pattern)
{
    if (kindOf(folder) != FOLDER)
        return;
    const boost::regex expression(pattern, boost::regex::perl);
    const std::vector<std::wstring> names = entriesOf(folder);
    for (const std::wstring& name : names) {
        const std::wstring path = join(folder, name);
        if (kindOf(path) == FOLDER) {
            // Recursing in the first pass empties the deeper folders before the second pass looks
            // at this level. For "a/b/x.current", x.current goes first, then b, and a goes in the
            // caller's second pass.
            removeAllUnusedFiles(path, pattern);
        } else if (boost::regex_match(tools::narrow(path), expression)) {
            try {
                FileSystemTools::remove(path);
            } catch (const tools::FileException&) {
            }
        }
    }
    for (const std::wstring& name : names) {
        const std::wstring path = join(folder, name);
        if (kindOf(path) == FOLDER && emptyFolder(path)) {
            try {
                FileSystemTools::remove(path);
            } catch (const tools::FileException&) {
            }
        }
    }
}

void MigrationAction::execute()
{
    if (kindOf(m_oldDataFolder) == FOLDER) {
        m_eventQueue->push(std::make_shared<MigrationBeginEvent>());
        try {
            migrate();
        } catch (const boost::thread_interrupted&) {
            // An interruption leaves at once: neither the end event nor the call to the observers
            // follows.
            throw;
        } catch (const tools::SerializableException& e) {
            m_eventQueue->push(std::make_shared<events::ExceptionEvent>(e));
        } catch (const std::exception& e) {
            m_eventQueue->push(std::make_shared<events::ExceptionEvent>(e));
        }
        m_eventQueue->push(std::make_shared<MigrationEndEvent>());
    }
    // Outside the branch, so the observers are also told when there was no old folder to convert.
    notifyObservers(std::make_shared<MigrationFinishedEvent>());
}

void MigrationAction::migrate()
{
    QX_LOG_FUNCTION(log);
    try {
        FileSystemTools::create_directories(m_backupPath);
    } catch (const tools::FileException& e) {
        log << "the backup folder: " << e.what();
    }
    moveBackedUpFolders();
    // Each source has its own try, so a failure in the first does not stop the second. The order
    // decides clashes: a file in both keeps the "snapshot" copy in the revisions folder, and the
    // "revisions" copy stays behind.
    for (const std::wstring& source : {m_oldSnapshotFolder, join(m_oldDataFolder, L"revisions")}) {
        try {
            moveRevisions(source);
        } catch (const tools::FileException& e) {
            log << "the replaced versions: " << e.what();
        }
    }

    // The callback's error is held back so that finishOldFolder runs first; it is rethrown
    // afterwards for execute to push.
    std::exception_ptr failure;
    bool optionsTaken = false;
    try {
        if (m_migrateCallback) {
            m_migrateCallback(join(m_oldDataFolder, kOldOptionsName));
            // Reached only when the callback returned. Without a callback the flag stays false,
            // and an existing options file then causes the old folder to be renamed rather than
            // removed.
            optionsTaken = true;
        }
    } catch (const boost::thread_interrupted&) {
        throw;
    } catch (const std::exception& e) {
        log << "taking the old options: " << e.what();
        failure = std::current_exception();
    }
    finishOldFolder(optionsTaken);
    if (failure)
        std::rethrow_exception(failure);
}

void MigrationAction::moveBackedUpFolders() const
{
    QX_LOG_FUNCTION(log);
    const std::wstring optionsName = coreres::CoreRes::getLocalizedPath(L"APP_OPTIONS_PATH").wstring();
    for (const std::wstring& name : entriesOf(m_applicationPath)) {
        const std::wstring path = join(m_applicationPath, name);
        // The 7 characters compared are the length of ".qxData", so ".qxData.migrated" from an
        // earlier run is skipped too. The path comparison also catches a default profile folder
        // whose name differs from the profile name.
        if (name == m_defaultProfileName || name.compare(0, 7, kOldFolderName) == 0 ||
            PathProvider::completeAndNormalize(path) == m_defaultProfilePath || kindOf(path) != FOLDER)
            continue;
        if (kindOf(join(path, optionsName)) != NONE) {
            log << "a profile stays: " << tools::narrow(name);
            continue;
        }
        const std::wstring target = join(m_backupPath, name);
        if (kindOf(target) != NONE) {
            log << "kept, the name is taken in the backup folder: " << tools::narrow(name);
            continue;
        }
        try {
            // Caught for each folder, so one that cannot be moved does not hold back the others.
            FileSystemTools::move(path, target);
        } catch (const tools::FileException& e) {
            log << "cannot move " << tools::narrow(name) << ": " << e.what();
        }
    }
}

void MigrationAction::moveRevisions(const std::wstring& source) const
{
    if (kindOf(source) != FOLDER)
        return;
    QX_LOG_FUNCTION(log);
    // Done before the move or merge, so that working files do not reach the revisions folder.
    removeAllUnusedFiles(source, kWorkingFilePattern);
    const Kind target = kindOf(m_revisionsPath);
    if (target == NONE || (target == FOLDER && emptyFolder(m_revisionsPath))) {
        // An empty target is removed first to free the name, letting the source take its place as
        // a whole instead of being merged entry by entry.
        if (target == FOLDER)
            FileSystemTools::remove(m_revisionsPath);
        FileSystemTools::move(source, m_revisionsPath);
        return;
    }
    if (target != FOLDER) {
        log << "the revisions folder is not a folder; the old versions stay";
        return;
    }
    mergeInto(source, m_revisionsPath, log);
    if (emptyFolder(source))
        FileSystemTools::remove(source);
}

void MigrationAction::finishOldFolder(bool optionsTaken) const
{
    QX_LOG_FUNCTION(log);
    if (onlyConsumedLeft(m_oldDataFolder, true, optionsTaken)) {
        FileSystemTools::remove(m_oldDataFolder);
        return;
    }
    // Renaming takes the folder away from the path execute tests, so the next start skips the
    // conversion. If ".migrated" is taken the loop tries ".migrated.2", then ".migrated.3", until
    // kindOf reports NONE.
    std::wstring kept = m_oldDataFolder + L".migrated";
    for (int n = 2; kindOf(kept) != NONE; ++n)
        kept = m_oldDataFolder + L".migrated." + std::to_wstring(n);
    log << "kept as " << tools::narrow(kept);
    FileSystemTools::move(m_oldDataFolder, kept);
}

} // namespace app
} // namespace qx
