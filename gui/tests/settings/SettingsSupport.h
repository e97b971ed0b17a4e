#pragma once
// What the settings tests share: a fresh install folder with the edition of
// the test, the settings stores closed, and the in-memory credential store.

#include "branding/EditionSupport.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/DesktopSettings.h"
#include "core/InstallPathSingleton.h"
#include "core/ProfileSettings.h"
#include "fakeengine/FakeEngine.h"
#include "support/MemoryCredentialStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace settings {

inline void useEdition(const QString& productLine, const QString& alias, const QString& installFolder)
{
    qx::fake::reset();
    qx::core::ActionControllerLazyFactory::reset();
    qx::core::InstallPathSingleton::resetForTesting();
    qx::core::DesktopSettings::resetForTesting();
    qx::core::ProfileSettings::resetForTesting();
    edition::answerAlias(alias);
    edition::make(productLine);
    qx::core::InstallPathSingleton::setInstallPath(installFolder, false);
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace settings
