#pragma once
// Where the program's settings files lie: the edition's data folder under
// the install path. Internal to the settings classes.

#include "branding/BrandingSingleton.h"
#include "core/InstallPathSingleton.h"

#include <QString>

namespace qx {
namespace core {

// <install path>/<data folder>, the empty text while the install folder does
// not exist (a settings file is then not written at the file system's root).
inline QString settingsDataFolder()
{
    const QString install = InstallPathSingleton::getInstallPath();
    if (install.isEmpty())
        return QString();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const QString name = edition.isNull() ? QStringLiteral("My Backup") : edition->getDataFolderName();
    return install + QLatin1Char('/') + name;
}

} // namespace core
} // namespace qx
