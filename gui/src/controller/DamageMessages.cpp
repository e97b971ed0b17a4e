/*
 * Builds the damage message boxes from translated texts. The three make methods choose a reason
 * and a meaning by the damage word or count and pass them to one helper, which adds the path and
 * creates the box through FlowDialogs. The two remaining methods only produce strings, without a
 * dialog.
 */
#include "controller/DamageMessages.h"

#include "controller/FlowDialogs.h"
#include "core/AppActionController.h"
#include "view/frame/MessageDialog.h"

#include <QDir>

namespace qx {
namespace controller {

namespace {

QString damageText(const char* key)
{
    return core::AppActionController::translate(QLatin1String(key));
}

// The reason, what it means, and the path, each a paragraph. The message's
// width is fixed: the path may break after each separator (a zero-width
// space), as a long one holds no other place to break.
view::MessageDialog* damageMessage(view::QxWindow::TypeMessage type, const QString& reason, const QString& meaning,
                                   const QString& path)
{
    QString text = reason + QLatin1String("\n\n") + meaning;
    // An empty path leaves out the whole third paragraph, label included.
    if (!path.isEmpty()) {
        QString shown = QDir::toNativeSeparators(path);
        // Only this display copy gets the extra characters; it no longer names the file, so it
        // must not be used to open anything.
        shown.replace(QDir::separator(), QString(QDir::separator()) + QChar(0x200B));
        text += QLatin1String("\n\n") + damageText("QT_QJ_DAMAGE_PATH").arg(shown);
    }
    return FlowDialogs::makeMessage(type, text, false);
}

} // namespace

view::MessageDialog* DamageMessages::makeCatalogueMessage(const core::StoreDamage& damage)
{
    static const struct {
        const char* damage;
        const char* key;
    } kReasons[] = {
        {"missing", "QT_QJ_DAMAGE_CATALOGUE_MISSING"}, {"empty", "QT_QJ_DAMAGE_CATALOGUE_EMPTY"},
        {"tables", "QT_QJ_DAMAGE_CATALOGUE_TABLES"},   {"cut", "QT_QJ_DAMAGE_CATALOGUE_CUT"},
        {"unreadable", "QT_QJ_DAMAGE_CATALOGUE_UNREADABLE"}, {"key", "QT_QJ_DAMAGE_CATALOGUE_KEY"},
    };
    // The fallback stands unless a table entry matches. The words in the table are distinct, so at
    // most one entry replaces it: "cut" gives QT_QJ_DAMAGE_CATALOGUE_CUT, an unlisted word keeps
    // OTHER.
    const char* key = "QT_QJ_DAMAGE_CATALOGUE_OTHER";
    for (const auto& reason : kReasons)
        if (damage.damage == QLatin1String(reason.damage))
            key = reason.key;
    return damageMessage(view::QxWindow::Error, damageText(key), damageText("QT_QJ_DAMAGE_NOT_OPENED"),
                         damage.path);
}

view::MessageDialog* DamageMessages::makeVaultMessage(const QString& name, const QString& damage,
                                                      const QString& path)
{
    return damageMessage(view::QxWindow::Error, vaultReason(name, damage),
                         damageText("QT_QJ_DAMAGE_NOTHING_CHANGED"), path);
}

view::MessageDialog* DamageMessages::makeFolderMessage(const core::StoreDamage& damage)
{
    // A count of 1 uses its own sentence without a number; 5 is put into the plural one as "5",
    // and a negative count such as -1 appears there as "?".
    const QString count = damage.count == 1 ? damageText("QT_QJ_DAMAGE_FOLDERS_ONE")
                                            : damageText("QT_QJ_DAMAGE_FOLDERS_MANY")
                                                  .arg(damage.count < 0 ? QStringLiteral("?")
                                                                        : QString::number(damage.count));
    // The vault is open: a warning, not an error.
    return damageMessage(view::QxWindow::Warning, count, damageText("QT_QJ_DAMAGE_FOLDERS_OPENED"), damage.path);
}

QString DamageMessages::vaultReason(const QString& name, const QString& damage)
{
    // Every word other than "permission", an empty one included, gets the settings text.
    return damageText(damage == QLatin1String("permission") ? "QT_QJ_DAMAGE_VAULT_PERMISSION"
                                                            : "QT_QJ_DAMAGE_VAULT_SETTINGS")
        .arg(name);
}

// For "Refused\nPath1: /a/b\n" the marker is found at 8, the path starts at 15 and the line ends
// at 19, so four characters, "/a/b", are returned.
QString DamageMessages::refusalPath(const QString& message)
{
    const QLatin1String marker("Path1: ");
    const int at = message.indexOf(marker);
    if (at < 0)
        return QString();
    const int from = at + marker.size();
    const int end = message.indexOf(QLatin1Char('\n'), from);
    // Without a line break the length is -1, which makes mid take the rest of the message;
    // trimming also removes a carriage return left before the break.
    return message.mid(from, end < 0 ? -1 : end - from).trimmed();
}

} // namespace controller
} // namespace qx
