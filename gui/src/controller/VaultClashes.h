#pragma once
// What the vault's restore and add do when a name is already taken: the
// free name beside it, and the restore's placement of staged items into a
// folder of the user.
//
// freeName(name, isFile, taken): the first "name (N)[.ext]", N from 2, that
// `taken` refuses; a file's extension is what follows its last dot, unless
// that dot starts the name (".profile" has none); a folder has none. The
// name never passes 255 bytes of UTF-8 (what the file systems and the
// vault's catalogue take): the stem is cut at a character's end until the
// whole fits, and an extension too long to leave the stem a character is
// cut as part of the stem.
//
// A restore into a folder of the user is first made into a staging folder
// on the same file system, so that nothing of the user's is touched before
// the restored contents are known:
// - clashes(staged, target, relative): the relative paths (below the
//   chosen folder, "/"-separated) of the files of the staged item that
//   would replace something different at the target: an existing file of
//   other size or bytes, or anything that is not a plain file (a folder, a
//   link) where a file would go, or a non-folder where a folder would go.
//   A file of the same size and bytes is no clash. Sorted.
// - place(staged, target, replace): moves the staged item into place by
//   renames only: what the target lacks is renamed in (never over anything
//   that appeared meanwhile), folders are merged into, a same-bytes file is
//   left as the user's, a differing file is renamed over only with
//   `replace`. Nothing at the target is ever deleted, and a link at the
//   target is never followed. False when some part could not be placed
//   (it stays staged and goes with the staging folder); with `unplaced`,
//   the relative paths of those parts (`relative` is the staged item's) and
//   whether something of another kind (a link, a folder for a file, a file
//   for a folder) stood at one of them.
// - placeAs(staged, target): the staged item as a whole, under a name that
//   must not exist; false when it does or the rename fails.
//
// Threads: any; the calls touch only the paths given.

#include <QString>
#include <QStringList>

#include <functional>

namespace qx {
namespace controller {
namespace clashes {

QString freeName(const QString& name, bool isFile, const std::function<bool(const QString&)>& taken);

// Whether something (a link included, even a dangling one) is at the path.
bool existsAt(const QString& path);

QStringList clashes(const QString& staged, const QString& target, const QString& relative);
struct Unplaced {
    QStringList paths;
    bool otherKind = false;
};
bool place(const QString& staged, const QString& target, bool replace);
bool place(const QString& staged, const QString& target, bool replace, const QString& relative,
           Unplaced& unplaced);
bool placeAs(const QString& staged, const QString& target);

} // namespace clashes
} // namespace controller
} // namespace qx
