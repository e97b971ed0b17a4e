#pragma once
// Whether a data folder can be used, and if not why, in words that name the
// folder: it is missing (or not a folder), the user cannot read it (list
// and enter it), it lies on a file system mounted read-only, or the user
// cannot write to it; tested in that order, with the user's own rights (so
// root passes where only modes refuse). Nothing is created or changed.
//
// Each cause has its catalogue text, "%1" in it replaced by the folder in
// native separators.
//
// Threads: any thread for check(); message() translates (GUI thread).

#include <QString>

namespace qx {
namespace core {

class DataFolderCheck {
  public:
    enum Cause { Usable = 0, Missing, Unreadable, ReadOnlyFileSystem, NotWritable };

    static Cause check(const QString& folder);
    // The folder the program keeps its data in (`base`), then the edition's
    // folder `name` under it when that is there; the first that cannot be
    // used goes to `failing`.
    static Cause checkDataFolder(const QString& base, const QString& name, QString* failing);
    // The catalogue key of a cause; empty for Usable.
    static QString messageKey(Cause cause);
    // The translated text naming the folder; empty for Usable.
    static QString message(Cause cause, const QString& folder);

  private:
    DataFolderCheck() = delete;
};

} // namespace core
} // namespace qx
