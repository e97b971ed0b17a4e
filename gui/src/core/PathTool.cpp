/*
 * Steps from a bundle down to its program, trying the bundle's own name first and scanning the
 * folder only when that fails; the bundle itself is the answer when nothing fits.
 */
#include "core/PathTool.h"

#include <QDir>
#include <QRegularExpression>

namespace qx {
namespace core {

namespace {

// A folder carries the execute bit too, but is no program.
bool isProgram(const QFileInfo& entry)
{
    return entry.isFile() && entry.isExecutable();
}

bool isSharedLibrary(const QString& name)
{
    // The suffix must end the name or be followed by a dot: "libx.so" and "libx.so.5" match,
    // "x.sound" does not.
    static const QRegularExpression library(QStringLiteral("\\.so(\\..*)?$"));
    return library.match(name).hasMatch();
}

} // namespace

QFileInfo PathTool::getExecutableFile(QFileInfo bundle)
{
    QDir folder(bundle.absoluteFilePath());
    if (!folder.cd(QStringLiteral("Contents")) || !folder.cd(QStringLiteral("MacOS")))
        return bundle;
    QString name = bundle.fileName();
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    const QFileInfo named(folder.filePath(name));
    // The name is empty for a path ending in "/" or a bundle called just ".app"; the scan below
    // then decides.
    if (!name.isEmpty() && isProgram(named))
        return named;
    const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                                       QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (isProgram(entry) && !isSharedLibrary(entry.fileName()))
            return entry;
    }
    return bundle;
}

} // namespace core
} // namespace qx
