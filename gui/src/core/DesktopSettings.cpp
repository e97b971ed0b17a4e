/*
 * Opens one QSettings store for the process and keeps the settings in it as words, numbers and
 * text. The getters and setters of settings call init first, which opens the store once and picks
 * its file by the edition. The proxy password takes its own path: setProxy hands it to the
 * credential store and keeps it in memory only if that fails, and getProxy looks in memory, then
 * in the credential store, then at the old key in the file.
 */
#include "core/DesktopSettings.h"

#include "branding/BrandingSingleton.h"
#include "core/KeychainCredentialStore.h"
#include "core/SettingsPaths.h"
#include "core/TextDate.h"

#include <QDateTime>

namespace qx {
namespace core {

QSharedPointer<QSettings> DesktopSettings::desktopSettings_;
QSharedPointer<ICredentialStore> DesktopSettings::credentials_;
int DesktopSettings::lIsFirstLaunch = -1;
bool DesktopSettings::processPasswordSet_ = false;
QString DesktopSettings::processPassword_;

namespace {

const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kOn = QStringLiteral("on");
const QString kOff = QStringLiteral("off");

QString word(bool value)
{
    return value ? kTrue : kFalse;
}

QSharedPointer<branding::IBranding> edition()
{
    return branding::BrandingSingleton::getBranding();
}

} // namespace

// The edition is looked at only when the store is opened, so the branding must be set before the
// first call: a later change does not move the store. Without a branding the file is settings.ini.
void DesktopSettings::init()
{
    if (!desktopSettings_.isNull())
        return;
    const QSharedPointer<branding::IBranding> current = edition();
    if (!current.isNull() && current->isBackupDesktop()) {
        desktopSettings_.reset(new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("MorvaneDesktop"), QStringLiteral("conf")));
        return;
    }
    const bool vault = !current.isNull() && current->isLockvane();
    const QString folder = settingsDataFolder();
    // Without a folder the name stays empty; joined anyway, it would point to a file in the root
    // folder.
    const QString file = folder.isEmpty()
                             ? QString()
                             : folder + QLatin1Char('/') +
                                   (vault ? QStringLiteral("vaultConfig.ini") : QStringLiteral("settings.ini"));
    desktopSettings_.reset(new QSettings(file, QSettings::IniFormat));
    keepPrivate(*desktopSettings_);
}

bool DesktopSettings::hasCreatedOnlineAccount()
{
    init();
    return desktopSettings_->value(QStringLiteral("hasCreatedOnlineAccount"), kFalse).toString() == kTrue;
}

void DesktopSettings::setHasCreatedOnlineAccount(bool created)
{
    init();
    desktopSettings_->setValue(QStringLiteral("hasCreatedOnlineAccount"), word(created));
}

// Needs an open store, so callers run init() first. The key follows the file's path: a settings
// file at another path has its own password entry.
QString DesktopSettings::credentialKey()
{
    return QStringLiteral("proxy:") + desktopSettings_->fileName();
}

QSharedPointer<ICredentialStore> DesktopSettings::store()
{
    // Also reached after setCredentialStore was given a null pointer: the next use then makes the
    // default store.
    if (credentials_.isNull())
        credentials_.reset(new KeychainCredentialStore(QStringLiteral("MorvaneBackup")));
    return credentials_;
}

void DesktopSettings::setProxy(Proxy proxy)
{
    init();
    desktopSettings_->setValue(QStringLiteral("useProxy"), word(proxy.useProxy));
    desktopSettings_->setValue(QStringLiteral("automaticProxy"), word(proxy.automatic));
    desktopSettings_->setValue(QStringLiteral("proxyHost"), proxy.host);
    desktopSettings_->setValue(QStringLiteral("proxyPort"), proxy.port);
    desktopSettings_->setValue(QStringLiteral("proxyUser"), proxy.user);

    const QString key = credentialKey();
    // An empty password removes the entry instead of storing an empty one. If the store refuses
    // either, the process keeps the new password, even an empty one, so that getProxy does not
    // bring back an old entry.
    const bool stored =
        proxy.password.isEmpty() ? store()->remove(key) : store()->write(key, proxy.password);
    processPasswordSet_ = !stored;
    processPassword_ = stored ? QString() : proxy.password;
    // Removed even if the store refused the password; left in place, it would come back through
    // getProxy once the password is emptied.
    if (desktopSettings_->contains(QStringLiteral("proxyPwd"))) {
        desktopSettings_->remove(QStringLiteral("proxyPwd"));
        desktopSettings_->sync();
    }
}

Proxy DesktopSettings::getProxy()
{
    init();
    Proxy proxy(false, false, QString(), 0, QString(), QString());
    proxy.useProxy = desktopSettings_->value(QStringLiteral("useProxy"), kTrue).toString() == kTrue;
    proxy.automatic = desktopSettings_->value(QStringLiteral("automaticProxy"), kTrue).toString() == kTrue;
    proxy.host = desktopSettings_->value(QStringLiteral("proxyHost"), QString()).toString();
    proxy.port = desktopSettings_->value(QStringLiteral("proxyPort"), 0).toInt();
    proxy.user = desktopSettings_->value(QStringLiteral("proxyUser"), QString()).toString();
    // Asked first: after a failed write the store may still hold an older password.
    if (processPasswordSet_) {
        proxy.password = processPassword_;
        return proxy;
    }
    QString secret;
    // Any result but Found falls back to the old key, and without that key to the empty password.
    if (store()->read(credentialKey(), secret) == ICredentialStore::Found)
        proxy.password = secret;
    else
        proxy.password = desktopSettings_->value(QStringLiteral("proxyPwd"), QString()).toString();
    return proxy;
}

QString DesktopSettings::getLastBackupDate()
{
    init();
    return desktopSettings_->value(QStringLiteral("lastBackupDate"), QString()).toString();
}

void DesktopSettings::setLastBackupDate()
{
    init();
    desktopSettings_->setValue(QStringLiteral("lastBackupDate"),
                               toTextDate(QDateTime::currentDateTime()));
}

bool DesktopSettings::isIconifyGranted()
{
    init();
    return desktopSettings_->value(QStringLiteral("iconifyGranted"), kOn).toString() == kOn;
}

void DesktopSettings::setIconifyGranted(bool granted)
{
    init();
    desktopSettings_->setValue(QStringLiteral("iconifyGranted"), granted ? kOn : kOff);
}

bool DesktopSettings::isFirstLaunch()
{
    init();
    // With a new file the first call reads "yes", keeps 1 and writes "no"; later calls in this
    // process still return true, and the next process reads "no" and returns false.
    if (lIsFirstLaunch < 0)
        lIsFirstLaunch =
            desktopSettings_->value(QStringLiteral("firstLaunch"), QStringLiteral("yes")).toString() ==
                    QLatin1String("yes")
                ? 1
                : 0;
    desktopSettings_->setValue(QStringLiteral("firstLaunch"), QStringLiteral("no"));
    return lIsFirstLaunch == 1;
}

bool DesktopSettings::isNotifierActivated()
{
    init();
    if (desktopSettings_->value(QStringLiteral("notification"), kOn).toString() != kOn)
        return false;
    // The stored choice counts only if the edition supports notifications; without an edition the
    // answer is false.
    const QSharedPointer<branding::IBranding> current = edition();
    return !current.isNull() && current->isNotificationSytemSupported();
}

void DesktopSettings::setNotifierStatus(bool on)
{
    init();
    desktopSettings_->setValue(QStringLiteral("notification"), on ? kOn : kOff);
}

QSharedPointer<ICredentialStore> DesktopSettings::credentialStore()
{
    return store();
}

void DesktopSettings::setCredentialStore(QSharedPointer<ICredentialStore> store)
{
    credentials_ = store;
}

QString DesktopSettings::fileName()
{
    init();
    return desktopSettings_->fileName();
}

// credentials_ stays as it is, so a store set by a test outlives the reset.
void DesktopSettings::resetForTesting()
{
    desktopSettings_.reset();
    lIsFirstLaunch = -1;
    processPasswordSet_ = false;
    processPassword_.clear();
}

} // namespace core
} // namespace qx
