/*
 * Dresses the vault edition in Brellon's style, images and name and switches the online storage
 * on; the other answers come from the base class.
 */
#include "branding/BrellonLockvaneBranding.h"

#include "branding/WebAddresses.h"

namespace qx {
namespace branding {

BrellonLockvaneBranding::BrellonLockvaneBranding(QString const& bundlePath) : LockvaneBranding(bundlePath) {}

BrellonLockvaneBranding::~BrellonLockvaneBranding() = default;

QString BrellonLockvaneBranding::getStyleSheet() const
{
    return LockvaneBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Lockvane_Brellon.css"));
}

QString BrellonLockvaneBranding::getSplashScreen() const
{
    return QStringLiteral(":/res/images/Lockvane/Brellon/QJ_splash.png");
}

QString BrellonLockvaneBranding::getVaultResourcePath() const
{
    // The splash screen lies in this same folder but its path is written out separately, so moving
    // the folder means changing both.
    return QStringLiteral(":/res/images/Lockvane/Brellon/");
}

bool BrellonLockvaneBranding::isOnlineSupported()
{
    // BrellonLockvaneWithoutOnlineBranding turns this one answer round and inherits the rest.
    return true;
}

QString BrellonLockvaneBranding::getWebSite() const
{
    return QString::fromLatin1(web::kBrellonSite);
}

QString BrellonLockvaneBranding::getCustomerName() const
{
    return QStringLiteral("Brellon");
}

} // namespace branding
} // namespace qx
