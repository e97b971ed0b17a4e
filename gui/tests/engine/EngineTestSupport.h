#pragma once
// What the engine tests share: the engine started under the controller, the
// open profile's rule, and the files they back up and compare.

#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/EngineText.h"
#include "core/InstallPathSingleton.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSharedPointer>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

#include <qxBackup.h>

namespace qx {
namespace test {

// Sets up and starts the controller's engine (product line 1); false when
// its start was not reported within 20 s.
inline bool startEngine(core::BackupActionController& controller)
{
    QSignalSpy started(&controller, &core::BackupActionController::signal_engineStarted);
    controller.setupEngine("1");
    controller.startEngine();
    return QTest::qWaitFor([&started] { return !started.isEmpty(); }, 20000);
}

// Stops and tears down the controller's engine (when there is one), then
// forgets the controller, the dispatch's watcher and the install path.
inline void endEngine(QSharedPointer<core::BackupActionController>& controller)
{
    if (!controller.isNull()) {
        controller->stopEngine();
        controller->tearDownEngine();
    }
    controller.clear();
    core::BackupActionController::watchDispatchForTesting(nullptr);
    core::ActionControllerLazyFactory::reset();
    core::InstallPathSingleton::resetForTesting();
}

// Makes the open profile's rule back up that folder alone; false when the
// engine refused the profile's update.
inline bool backUpOnly(const QString& folder)
{
    qxBackup_OptionsClearTargets(L"FILE", L"LOCAL");
    qxBackup_OptionsAddTarget(L"FILE", L"LOCAL", folder.toStdWString().c_str(), true);
    const std::wstring profile = core::fromEngine(qxBackup_ReadProfile(nullptr)).toStdWString();
    return core::fromEngine(qxBackup_UpdateCurrentProfile(profile.c_str())).isEmpty();
}

// Writes the file, its folders made first; false when any step failed.
inline bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The relative paths of the files below the folder, sorted.
inline QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "relative=content" of every file below the folder, hidden ones too, sorted.
inline QStringList filesAndContentsBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(folder).relativeFilePath(path) + "=" + QString::fromUtf8(readFile(path));
    }
    files.sort();
    return files;
}

} // namespace test
} // namespace qx
