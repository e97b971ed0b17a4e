/*
 * Decides whether restored items may go into a user's folder and moves them there by renames, and
 * finds free names for items whose name is taken. Both clashes() and place() walk the staged and
 * target trees side by side, go deeper only where both sides are real folders, and compare bytes
 * only where both sides are plain files. Each looks at the disk anew, so place() relies on nothing
 * that clashes() found. Links are never followed when an entry is classified. No state is kept
 * between calls.
 */
#include "controller/VaultClashes.h"

#include <QDir>
#include <QFile>
#include <QTextBoundaryFinder>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace controller {
namespace clashes {

namespace {

// Other stands for links, devices and whatever could not be examined; it counts as taken and is
// neither merged nor compared.
enum class EntryKind { None, File, Folder, Other };

EntryKind entryKindAt(const QString& path)
{
    struct stat status;
    // lstat describes a link itself, so a link to a folder is Other and is not entered. Only a
    // missing entry or path part means None; a refused look-up gives Other, so the place is
    // treated as occupied.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::None : EntryKind::Other;
    if (S_ISREG(status.st_mode))
        return EntryKind::File;
    if (S_ISDIR(status.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
}

QString joinedPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

// Every entry of the folder, hidden ones too.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

// Files that cannot be opened count as different, which makes the caller report a clash instead of
// assuming equality. Sizes are compared first to spare reading.
bool sameFileBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    const qint64 chunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray left = first.read(chunk);
        // An empty read before the end is a read error and must not pass for equality.
        if (left.isEmpty() || left != second.read(chunk))
            return false;
    }
    return second.atEnd();
}

// A rename that never replaces what stands at the target.
bool renameUnlessTaken(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the flag is not supported; any other, such as EEXIST for a
    // taken target, is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: checked just before.
    return entryKindAt(to) == EntryKind::None && ::rename(source.constData(), target.constData()) == 0;
}

// The longest name a file system here and the vault's catalogue take, in
// bytes of UTF-8.
const int kLongestName = 255;

int utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

// stem + suffix + extension, the stem cut at a character's end so that the
// whole fits; an extension that leaves the stem no character is cut as part
// of it.
QString fittedName(const QString& stem, const QString& suffix, const QString& extension)
{
    const QString whole = stem + suffix + extension;
    if (utf8Size(whole) <= kLongestName)
        return whole;
    QString cut = stem;
    QString tail = extension;
    QTextBoundaryFinder first(QTextBoundaryFinder::Grapheme, stem);
    const int firstEnd = first.toNextBoundary();
    // Measures the stem's first whole character, not its first code unit, so that a surrogate pair
    // or combining sequence is not split.
    if (stem.isEmpty() ||
        utf8Size(stem.left(firstEnd)) + utf8Size(suffix) + utf8Size(extension) > kLongestName) {
        cut = stem + extension;
        tail.clear();
    }
    // With a stem of 300 letters "a", " (2)" and ".txt", the room is 255 - 4 - 4 = 247 bytes, so
    // 247 letters stay.
    const int room = kLongestName - utf8Size(suffix) - utf8Size(tail);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, cut);
    int end = 0;
    int bytes = 0;
    for (int next = boundaries.toNextBoundary(); next > 0; next = boundaries.toNextBoundary()) {
        bytes += utf8Size(cut.mid(end, next - end));
        if (bytes > room)
            break;
        end = next;
    }
    return cut.left(end) + suffix + tail;
}

} // namespace

bool existsAt(const QString& path)
{
    return entryKindAt(path) != EntryKind::None;
}

QString freeName(const QString& name, bool isFile, const std::function<bool(const QString&)>& taken)
{
    // "a.tar.gz" splits into "a.tar" and ".gz", giving "a.tar (2).gz"; a dot at index 0 fails the
    // test below and leaves the whole name as stem.
    const int dot = isFile ? name.lastIndexOf(QLatin1Char('.')) : -1;
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    // Ends only when `taken` refuses a candidate, so `taken` must not answer true for every name.
    for (int n = 2;; ++n) {
        const QString candidate = fittedName(stem, QStringLiteral(" (%1)").arg(n), extension);
        if (!taken(candidate))
            return candidate;
    }
}

QStringList clashes(const QString& staged, const QString& target, const QString& relative)
{
    QStringList found;
    const EntryKind there = entryKindAt(target);
    if (there == EntryKind::None)
        return found;
    const EntryKind here = entryKindAt(staged);
    if (here == EntryKind::Folder && there == EntryKind::Folder) {
        for (const QString& name : folderEntries(staged))
            found << clashes(joinedPath(staged, name), joinedPath(target, name),
                             relative + QLatin1Char('/') + name);
    } else if (here != EntryKind::File || there != EntryKind::File || !sameFileBytes(staged, target)) {
        found << relative;
    }
    // Sorting the joined list again orders files and nested paths together, not just within each
    // folder.
    found.sort();
    return found;
}

bool place(const QString& staged, const QString& target, bool replace, const QString& relative,
           Unplaced& unplaced)
{
    const EntryKind here = entryKindAt(staged);
    const EntryKind there = entryKindAt(target);
    bool placed = false;
    if (there == EntryKind::None) {
        placed = renameUnlessTaken(staged, target);
    } else if (here == EntryKind::Folder && there == EntryKind::Folder) {
        // An empty staged folder is thus placed when the target folder exists.
        placed = true;
        // The recursive call stands before `&&`, so the remaining entries are still tried after
        // one has failed.
        for (const QString& name : folderEntries(staged))
            placed = place(joinedPath(staged, name), joinedPath(target, name), replace,
                           relative + QLatin1Char('/') + name, unplaced) &&
                     placed;
        // Returns before the folder's own path could be added; its failing children have already
        // listed theirs.
        return placed;
    } else if (here != EntryKind::File || there != EntryKind::File) {
        unplaced.otherKind = true;
    } else if (sameFileBytes(staged, target)) {
        // The staged copy stays where it is and the user's file is untouched.
        placed = true;
    } else {
        placed = replace &&
                 ::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) == 0;
    }
    if (!placed)
        unplaced.paths << relative;
    return placed;
}

bool place(const QString& staged, const QString& target, bool replace)
{
    Unplaced unplaced;
    return place(staged, target, replace, QString(), unplaced);
}

bool placeAs(const QString& staged, const QString& target)
{
    return renameUnlessTaken(staged, target);
}

} // namespace clashes
} // namespace controller
} // namespace qx
