#include "core/PathTool.h"

#include <QDir>

namespace qx {
namespace core {

QFileInfo PathTool::getExecutableFile(QFileInfo bundle)
{
    QDir folder(bundle.absoluteFilePath());
    if (!folder.cd(QStringLiteral("Contents")) || !folder.cd(QStringLiteral("MacOS")))
        return bundle;
    const QFileInfoList entries = folder.entryInfoList(QStringList(QStringLiteral("*")));
    for (const QFileInfo& entry : entries) {
        // A folder carries the execute bit too, but is no program.
        if (entry.isFile() && entry.isExecutable() && entry.fileName() != QLatin1String(".") &&
            entry.fileName() != QLatin1String(".."))
            return entry;
    }
    return bundle;
}

} // namespace core
} // namespace qx
