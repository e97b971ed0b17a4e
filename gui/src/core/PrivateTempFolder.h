#pragma once
// The user's private temporary folder, found by the engine's own rule so
// that the program and the engine use the same folder (the engine offers no
// function that names it):
//   1. $XDG_RUNTIME_DIR/qxBackup, when XDG_RUNTIME_DIR names a folder owned
//      by the user and closed to everybody else;
//   2. otherwise <base>/qxBackup-<uid>, <base> being the first of TMP, TMPDIR
//      and TEMP that is set, else /tmp; a <base> that others can write to is
//      used only when it has the sticky bit, and only when it belongs to the
//      user or to root;
//   3. otherwise $XDG_CACHE_HOME/qxBackup/tmp (~/.cache when unset).
// The folder is made 0700 when missing and taken only when it is a real
// folder (not a link) of the effective user, closed to others when needed.
// The rule is applied at every call: nothing is kept.
//
// openFile() opens a file there for appending without following a link and
// keeps it only when it is a regular file of the user that nobody else can
// write to.
//
// Threads: any thread; nothing is shared.

#include <QString>

namespace qx {
namespace core {

class PrivateTempFolder {
  public:
    // The folder without a final "/", or the empty text when no candidate
    // can be made private.
    static QString path();

    // A descriptor open for appending on name (a plain file name) in the
    // folder, or -1. With create, a missing file is created 0600. The caller
    // closes the descriptor.
    static int openForAppend(const QString& name, bool create);

  private:
    PrivateTempFolder() = delete;
};

} // namespace core
} // namespace qx
