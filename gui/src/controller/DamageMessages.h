#pragma once
// What the vault edition tells of a damaged vault, in the user's words, with
// the path the user may look at. Each message is a FlowDialogs message box
// (an Error header unless said otherwise, OK only) the caller runs and
// deletes.
//
// makeCatalogueMessage: the engine refused to open a vault whose catalogue
//   is damaged ("exception" of store "catalogue" before
//   "Options_File_Missing"): the damage in words ("missing", "empty",
//   "tables", "cut", "unreadable", "key"; any other word as damaged), that
//   the vault was not opened and nothing changed, and "Path: " the
//   catalogue's path.
// makeVaultMessage: a listed vault the engine cannot read (damage
//   "settings" or "permission"): why it cannot be opened, nothing changed,
//   and the path the engine gave (none when it gave none).
// makeFolderMessage (a Warning header): the open vault's catalogue holds
//   folders that do not reach its root (damage "folders" with its count):
//   how many, that the vault is open and what that means, and the
//   catalogue's path.
// Paragraphs are parted by an empty line; the path may break after each
// separator (a zero-width space follows it).
// vaultReason(name, damage): the first line of makeVaultMessage, also the
//   login page's line for a damaged vault.
// refusalPath(message): the path after "Path1: " in an engine refusal's
//   message, up to its line's end; empty without one.
//
// Threads: the GUI thread only.

#include "core/StoreDamage.h"

#include <QString>

namespace qx {
namespace view {
class MessageDialog;
}

namespace controller {

class DamageMessages {
  public:
    static view::MessageDialog* makeCatalogueMessage(const core::StoreDamage& damage);
    static view::MessageDialog* makeVaultMessage(const QString& name, const QString& damage, const QString& path);
    static view::MessageDialog* makeFolderMessage(const core::StoreDamage& damage);

    static QString vaultReason(const QString& name, const QString& damage);
    static QString refusalPath(const QString& message);
};

} // namespace controller
} // namespace qx
