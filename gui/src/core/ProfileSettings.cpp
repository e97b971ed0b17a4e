/*
 * Keeps one QSettings store open at a time and sends each read and write through it. The accessors
 * first call open(), which falls back to the data folder's store when none is open, so init() has
 * to run before them for a profile's own file to be used. The edition chooses the file name at the
 * moment the store opens, so the branding must be selected by then.
 */
#include "core/ProfileSettings.h"

#include "branding/BrandingSingleton.h"
#include "core/SettingsPaths.h"

namespace qx {
namespace core {

QSharedPointer<QSettings> ProfileSettings::profileSettings_;
// Meaningful only while a store is open: it is empty both for the data folder's store and when
// there is none, which is why init() also tests the pointer.
QString ProfileSettings::folder_;

namespace {

QString fileNameOf(const QSharedPointer<branding::IBranding>& edition)
{
    // The first matching test wins, so the order matters for an edition that answers yes to more
    // than one.
    if (edition.isNull())
        return QStringLiteral("oops_not_set");
    if (edition->isBackupDesktop())
        return QStringLiteral("backupConfig.ini");
    if (edition->isLockvane())
        return QStringLiteral("vaultConfig.ini");
    if (edition->isOnlineBackup())
        return QStringLiteral("myConfig.ini");
    return QStringLiteral("oops_not_set");
}

} // namespace

void ProfileSettings::init(QString folder)
{
    if (!profileSettings_.isNull() && folder == folder_)
        return;
    profileSettings_.reset(); // written out before the next one opens
    const QString data = settingsDataFolder();
    QString file;
    // With folder "p1" the file is <data>/p1/<name>, with an empty folder <data>/<name>. Without a
    // data folder the file name stays empty, yet a store is still created, so the accessors find a
    // non-null pointer.
    if (!data.isEmpty()) {
        file = data + QLatin1Char('/');
        if (!folder.isEmpty())
            file += folder + QLatin1Char('/');
        file += fileNameOf(branding::BrandingSingleton::getBranding());
    }
    profileSettings_.reset(new QSettings(file, QSettings::IniFormat));
    keepPrivate(*profileSettings_);
    folder_ = folder;
}

void ProfileSettings::open()
{
    if (profileSettings_.isNull())
        init(QString());
}

bool ProfileSettings::isAlwaysOnTop()
{
    open();
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    const bool vault = !edition.isNull() && edition->isLockvane();
    // The value is compared as text: anything stored other than exactly "true", such as "1" or
    // "True", reads as false.
    return profileSettings_->value(QStringLiteral("alwaysOnTop"), vault ? QStringLiteral("false") : QStringLiteral("true"))
               .toString() == QLatin1String("true");
}

void ProfileSettings::setAlwaysOnTop(bool onTop)
{
    open();
    profileSettings_->setValue(QStringLiteral("alwaysOnTop"), onTop ? QStringLiteral("true") : QStringLiteral("false"));
}

bool ProfileSettings::isNotifierActivated()
{
    open();
    if (profileSettings_->value(QStringLiteral("notification"), QStringLiteral("on")).toString() != QLatin1String("on"))
        return false;
    const QSharedPointer<branding::IBranding> edition = branding::BrandingSingleton::getBranding();
    // The stored "on" is not enough: without an edition, or in one lacking support, the answer is
    // false and the stored value stays as it was.
    return !edition.isNull() && edition->isNotificationSytemSupported();
}

void ProfileSettings::setNotifierStatus(bool on)
{
    open();
    profileSettings_->setValue(QStringLiteral("notification"), on ? QStringLiteral("on") : QStringLiteral("off"));
}

QString ProfileSettings::restoreStaging()
{
    open();
    return profileSettings_->value(QStringLiteral("restoreStaging")).toString();
}

bool ProfileSettings::setRestoreStaging(const QString& path)
{
    open();
    if (path.isEmpty())
        profileSettings_->remove(QStringLiteral("restoreStaging"));
    else
        profileSettings_->setValue(QStringLiteral("restoreStaging"), path);
    // Written out now, not from the event loop: the watcher's preparation
    // is done here.
    prepareSettingsFileWrite(profileSettings_->fileName());
    // setValue() and remove() only change the store in memory; sync() has to come before status()
    // for a write error to show in the answer.
    profileSettings_->sync();
    return profileSettings_->status() == QSettings::NoError;
}

QString ProfileSettings::fileName()
{
    open();
    return profileSettings_->fileName();
}

void ProfileSettings::resetForTesting()
{
    // Clearing the folder too returns both fields to their initial state, so the next accessor
    // opens the data folder's store.
    profileSettings_.reset();
    folder_.clear();
}

} // namespace core
} // namespace qx
