/*
 * Answers the edition questions for the vault product from constants and from two values fixed at
 * construction. The constructor takes the application name from the bundle path, then gets the
 * alias for that name from the engine; isBackupManager depends on that alias for the life of the
 * object. The data folder is the exception: it is asked anew at each call, so its answer may
 * change while the two stored values do not.
 */
#include "branding/LockvaneBranding.h"

#include "core/AppActionController.h"

#include <QFileInfo>

namespace qx {
namespace branding {

LockvaneBranding::LockvaneBranding(QString const& bundlePath)
{
    // The last path component with its extension: "/Applications/Vault.app" gives "Vault.app", but
    // a path ending in a slash gives an empty name.
    applicationName_ = QFileInfo(bundlePath).fileName();
    QString branding; // the engine's product line for the name; not used
    core::AppActionController::getInstance();
    core::AppActionController::getApplicationInfo(applicationName_, applicationAlias_, branding);
    core::AppActionController::setMetaTag(QStringLiteral("APPALIAS"), applicationAlias_);
}

LockvaneBranding::~LockvaneBranding() = default;

IBranding::ProductLine LockvaneBranding::getProductLine() const
{
    return PRODUCT_LINE_BACKUP;
}

QString LockvaneBranding::getApplicationName() const
{
    return applicationName_;
}

QString LockvaneBranding::getDataFolderName() const
{
    // A key without value answers the engine's marker, which holds "@".
    const QString folder = core::AppActionController::translate(QStringLiteral("APP_DATA_PATH"));
    // An "@" at any position counts as no value, so "a@b" also gives the default.
    if (folder.isEmpty() || folder.contains(QLatin1Char('@')))
        return QStringLiteral("My Vaults");
    return folder;
}

QString LockvaneBranding::getStyleSheet() const
{
    return AbstractBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Lockvane.css")) +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Lockvane_Mac.css"));
}

QString LockvaneBranding::getSysTrayIcon() const
{
    return QStringLiteral(":/res/images/Lockvane/box-icone.png");
}

QString LockvaneBranding::getSplashScreen() const
{
    return QStringLiteral(":/res/images/Lockvane/QJ_splash_MAC.png");
}

QString LockvaneBranding::getPleaseWait() const
{
    return QStringLiteral(":res/images/Lockvane/QJ_wait.png");
}

QString LockvaneBranding::getVaultResourcePath() const
{
    return QStringLiteral(":/res/images/Lockvane/");
}

QString LockvaneBranding::getTextColor(qx::view::TextType kind) const
{
    // An unlisted kind gets the same grey as TEXT_NORMAL.
    switch (kind) {
    case view::TEXT_LINK:
        return QStringLiteral("color: rgb(42, 115, 175);");
    case view::TEXT_ALERT:
        return QStringLiteral("color: rgb(255, 0, 0);");
    case view::TEXT_TITLE_MESSAGE:
        return QStringLiteral("color: rgb(255, 255, 255);");
    case view::TEXT_NORMAL:
    default:
        return QStringLiteral("color: rgb(102, 102, 102);");
    }
}

bool LockvaneBranding::isLockvane() const
{
    return true;
}

bool LockvaneBranding::isBackupManager() const
{
    // Exact, case-sensitive match; an empty alias answers false.
    return applicationAlias_ == QLatin1String("MANAGER");
}

// Not const, as in the interface; with const added, override would no longer compile.
bool LockvaneBranding::useBackupManager()
{
    return true;
}

bool LockvaneBranding::oneOnlineAccount() const
{
    return true;
}

bool LockvaneBranding::isOnlineRestoreSupported() const
{
    return true;
}

bool LockvaneBranding::isNotificationSytemSupported() const
{
    return true;
}

} // namespace branding
} // namespace qx
