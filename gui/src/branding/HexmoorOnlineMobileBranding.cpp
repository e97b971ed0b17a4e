/*
 * Builds the mobile variant from the customer's online edition by adding one style sheet and one
 * text key.
 */
#include "branding/HexmoorOnlineMobileBranding.h"

namespace qx {
namespace branding {

HexmoorOnlineMobileBranding::HexmoorOnlineMobileBranding(QString const& bundlePath)
    : HexmoorOnlineBranding(bundlePath)
{
}

HexmoorOnlineMobileBranding::~HexmoorOnlineMobileBranding() = default;

QString HexmoorOnlineMobileBranding::getStyleSheet() const
{
    return HexmoorOnlineBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_TrvOnlineBackup_HexmoorMobile.css"));
}

QString HexmoorOnlineMobileBranding::getOEMSpecificTag(IBranding::OEMText kind) const
{
    if (kind == OEM_WELCOME_OFFER)
        return QStringLiteral("QT_WELCOME_20GB_3M");
    return OnlineBranding::getOEMSpecificTag(kind);
}

} // namespace branding
} // namespace qx
