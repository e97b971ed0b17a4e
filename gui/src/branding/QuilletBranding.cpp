/*
 * Adapts the backup edition to one customer by replacing images, name and link and by limiting two
 * features, online storage and the number of profiles.
 */
#include "branding/QuilletBranding.h"

#include "branding/WebAddresses.h"

namespace qx {
namespace branding {

QuilletBranding::QuilletBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

QuilletBranding::~QuilletBranding() = default;

QString QuilletBranding::getStyleSheet() const
{
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Quillet.css"));
}

QString QuilletBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Quillet/splash_mac.png");
}

QString QuilletBranding::getPleaseWait() const
{
    return QStringLiteral(":/res/images/trevant/wait_trevant.png");
}

// The interface declares this one without const, so the override must match.
bool QuilletBranding::isOnlineSupported()
{
    return false;
}

QString QuilletBranding::getPoweredByLink() const
{
    return QString::fromLatin1(web::kTrevantSite);
}

int QuilletBranding::getMaxProfiles() const
{
    // Must stay above 0, since the interface takes 0 or less as no limit.
    return 5;
}

QString QuilletBranding::getCustomerName() const
{
    return QStringLiteral("Quillet");
}

} // namespace branding
} // namespace qx
