#pragma once
// Scripts the fake engine's drive lists (qxBackup_RefreshLocalDrives and
// qxBackup_GetLocalDrives) with one writable, non-system drive per entry
// "name|driveType|free MiB|capacity MiB|path|description".
//
// Threads: the GUI thread only.

#include "FakeEngine.h"

#include <QString>
#include <QStringList>

namespace qx {
namespace test {

inline void scriptDrives(const QStringList& entries)
{
    QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<drives>\n";
    for (const QString& entry : entries) {
        const QStringList f = entry.split('|');
        xml += QString("<drive path=\"%5\" name=\"%1\" description=\"%6\" driveType=\"%2\" fileSystem=\"EXT4\" "
                       "free=\"%3\" capacity=\"%4\" isSystemDisk=\"false\" isWritable=\"true\" />\n")
                   .arg(f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5));
    }
    const std::wstring document = (xml + "</drives>\n").toStdWString();
    qx::fake::setAnswer("qxBackup_RefreshLocalDrives", qx::fake::Answer(document));
    qx::fake::setAnswer("qxBackup_GetLocalDrives", qx::fake::Answer(document));
}

} // namespace test
} // namespace qx
