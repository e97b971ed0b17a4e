/*
 * Supplies the answers shared by the online editions. The constructor stores the application name
 * and sends the meta tag; after that the answers given here are constants, the stored name or
 * style text put together at the call. Derived editions build on it in two ways: their style
 * sheets take this version first and append to it, and their text key methods hand up the kinds
 * they do not answer themselves.
 */
#include "branding/OnlineBranding.h"

#include "core/AppActionController.h"

#include <QFileInfo>

namespace qx {
namespace branding {

OnlineBranding::OnlineBranding(QString const& bundlePath)
{
    applicationName_ = QFileInfo(bundlePath).fileName();
    // Base constructors run first, so a derived edition's own body starts with the tag already
    // sent.
    core::AppActionController::setMetaTag(QStringLiteral("APPALIAS"), QStringLiteral("BACKUP"));
}

OnlineBranding::~OnlineBranding() = default;

IBranding::ProductLine OnlineBranding::getProductLine() const
{
    return PRODUCT_LINE_BACKUP;
}

QString OnlineBranding::getApplicationName() const
{
    return applicationName_;
}

QString OnlineBranding::getStyleSheet() const
{
    return AbstractBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_TrvOnlineBackup.css")) +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_TrvOnlineBackup_Mac.css"));
}

QString OnlineBranding::getSysTrayIcon() const
{
    return QStringLiteral(":/res/images/Orbeli/orbeli_logo_old.png");
}

QString OnlineBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Orbeli/00_splash_KZW.png");
}

QString OnlineBranding::getDesktopDataFolderName() const
{
    // A default-constructed QString is both null and empty, so either test finds that there is no
    // name.
    return QString();
}

QString OnlineBranding::getCustomerName() const
{
    return QStringLiteral("Orbeli");
}

QString OnlineBranding::getOEMSpecificTag(IBranding::OEMText kind) const
{
    if (kind == OEM_LEGAL_NOTICE)
        return QStringLiteral("COPYRIGHT_TVK_2011");
    return AbstractBranding::getOEMSpecificTag(kind);
}

bool OnlineBranding::isOnlineBackup() const
{
    return true;
}

bool OnlineBranding::isOnlineBackupDesktop() const
{
    return true;
}

bool OnlineBranding::oneOnlineAccount() const
{
    return true;
}

bool OnlineBranding::isOnlineRestoreSupported() const
{
    return true;
}

bool OnlineBranding::isVaultAnimationSupported() const
{
    return true;
}

bool OnlineBranding::isQxWindowFooterVisible() const
{
    return true;
}

} // namespace branding
} // namespace qx
