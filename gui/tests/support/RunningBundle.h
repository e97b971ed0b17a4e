#pragma once
// The running program as a bundle of its own, as an install copies it: its
// program, executable, and the engine library beside it.
//
// Threads: the GUI thread only.

#include "core/InstallPathSingleton.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace qx {
namespace test {

// A bundle "<folder>/<name>.app" holding an executable program <name> and
// the engine library beside it; it becomes the running program's. Its path.
inline QString makeRunningBundle(const QString& folder, const QString& name)
{
    const QString bundle = folder + "/" + name + ".app";
    const QString inside = bundle + "/Contents/MacOS/";
    QDir().mkpath(inside);
    for (const QString& file : {QString(name), QString("libqxBackup.so")}) {
        QFile out(inside + file);
        if (out.open(QIODevice::WriteOnly))
            out.write(file == name ? QByteArray("#!/bin/sh\nexit 0\n") : QByteArray(4096, 'L'));
        out.close();
        out.setPermissions(file == name ? QFileDevice::Permissions(0x7755)
                                        : QFileDevice::Permissions(0x6644));
    }
    core::InstallPathSingleton::setExecutableFileForTesting(inside + name);
    return bundle;
}

} // namespace test
} // namespace qx
