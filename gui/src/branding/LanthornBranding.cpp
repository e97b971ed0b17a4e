/*
 * Reuses the backup edition and changes the style sheet, web site and customer name.
 */
#include "branding/LanthornBranding.h"

#include "branding/WebAddresses.h"

namespace qx {
namespace branding {

LanthornBranding::LanthornBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

LanthornBranding::~LanthornBranding() = default;

QString LanthornBranding::getStyleSheet() const
{
    // MorvaneBackupBranding appends the same file, so an edit to that sheet shows in both
    // editions.
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Morvane.css"));
}

QString LanthornBranding::getWebSite() const
{
    return QString::fromLatin1(web::kLanthornSite);
}

QString LanthornBranding::getCustomerName() const
{
    return QStringLiteral("Lanthorn");
}

} // namespace branding
} // namespace qx
