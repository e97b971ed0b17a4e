/*
 * Changes the look and the customer name of the vault edition and leaves its other answers to the
 * base class.
 */
#include "branding/EncryptionApplicationBranding.h"

namespace qx {
namespace branding {

EncryptionApplicationBranding::EncryptionApplicationBranding(QString const& bundlePath)
    : LockvaneBranding(bundlePath)
{
}

EncryptionApplicationBranding::~EncryptionApplicationBranding() = default;

QString EncryptionApplicationBranding::getStyleSheet() const
{
    return LockvaneBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Lockvane_EncryptionApplication.css"));
}

QString EncryptionApplicationBranding::getSplashScreen() const
{
    return QStringLiteral(":/res/images/Lockvane/EncryptionApplication/QJ_splash.png");
}

QString EncryptionApplicationBranding::getCustomerName() const
{
    // A whole phrase, not a bare firm name such as "Brellon" or "Ferrow", so a sentence built
    // around the customer name reads differently in this edition.
    return QStringLiteral("Powered by Orbeli");
}

} // namespace branding
} // namespace qx
