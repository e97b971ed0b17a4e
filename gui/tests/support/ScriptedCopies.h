#pragma once
// The fake engine's qxBackup_CopyFile scripted to copy for real (a file, or a folder with
// everything in it, into the destination folder, modes kept), so that the
// vault login controller's check of the copy has files to look at. A copy
// may be spoilt as some drives spoil it: `CopySpoil::Truncate` leaves every
// file empty, `DropLibrary` leaves the engine library out.
//
// Threads: the GUI thread only.

#include "FakeEngine.h"
#include "support/RunningBundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace qx {
namespace test {

enum class CopySpoil { None, Truncate, DropLibrary };

inline void scriptCopies(CopySpoil spoil = CopySpoil::None)
{
    qx::fake::setAnswer("qxBackup_CopyFile", [spoil](const qx::fake::Call& call) {
        const QString source = QString::fromStdWString(call.args.at(0));
        const QString target =
            QDir(QString::fromStdWString(call.args.at(1))).filePath(QFileInfo(source).fileName());
        const auto place = [spoil](const QString& from, const QString& to) {
            if (spoil == CopySpoil::DropLibrary && QFileInfo(from).fileName() == "libqxBackup.so")
                return;
            if (spoil == CopySpoil::Truncate) {
                QFile made(to);
                made.open(QIODevice::WriteOnly);
                made.close();
                made.setPermissions(QFile(from).permissions());
            } else {
                QFile::copy(from, to);
            }
        };
        if (!QFileInfo(source).isDir()) {
            place(source, target);
            return qx::fake::Answer(L"");
        }
        QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        QDir().mkpath(target);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = target + from.mid(source.size());
            if (it.fileInfo().isDir())
                QDir().mkpath(to);
            else
                place(from, to);
        }
        return qx::fake::Answer(L"");
    });
}

} // namespace test
} // namespace qx
