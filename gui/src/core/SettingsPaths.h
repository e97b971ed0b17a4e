#pragma once
// Where the program's settings files lie: the edition's data folder under
// the install path. Internal to the settings classes.

#include "branding/BrandingSingleton.h"
#include "core/InstallPathSingleton.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// In the vault edition a settings file below the data folder is its user's
// alone (0600, as the vault's other files): a missing one is made so before
// it is first written (QSettings and QSaveFile give the file they write the
// mode of the one they replace), one made open by an earlier build is
// closed. A file of another owner, a link, and a file system without modes
// are left as they are; nothing is reported.
inline void keepSettingsFilePrivate(const QString& file)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (file.isEmpty() || edition.isNull() || !edition->isLockvane())
        return;
    const QByteArray name = QFile::encodeName(file);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0)
        ::chmod(name.constData(), st.st_mode & 0600);
}

// Before a settings store writes its file: the file's folder made, the file
// private (keepSettingsFilePrivate).
inline void prepareSettingsFileWrite(const QString& file)
{
    if (!file.isEmpty() && QDir().mkpath(QFileInfo(file).absolutePath()))
        keepSettingsFilePrivate(file);
}

// Keeps a settings store's file private (keepSettingsFilePrivate) each time
// the store is about to write it from the event loop, which is how a change
// reaches the disk: the file made then is 0600 from its first byte. Owned by
// the store it watches.
class PrivateSettingsFile : public QObject {
  public:
    explicit PrivateSettingsFile(QSettings* settings) : QObject(settings) { settings->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            if (auto* settings = qobject_cast<QSettings*>(watched))
                prepareSettingsFileWrite(settings->fileName());
        return false;
    }
};

// The vault edition's rule for a settings store just made: its file private
// now when its folder is there, and whenever the store writes it.
inline void keepPrivate(QSettings& settings)
{
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    if (edition.isNull() || !edition->isLockvane() || settings.fileName().isEmpty())
        return;
    if (QFileInfo(QFileInfo(settings.fileName()).absolutePath()).isDir())
        keepSettingsFilePrivate(settings.fileName());
    new PrivateSettingsFile(&settings);
}

} // namespace core
} // namespace qx
