/*
 * Gives the backup edition its own images, text colours, languages and switches for one customer.
 * The answers are constants except for the style text, appended to the inherited one, and the
 * language map, built at each call from a fixed list. The still tray icon also serves as the
 * animated one, so the two change together.
 */
#include "branding/QuomBranding.h"

#include "branding/WebAddresses.h"
#include "core/LanguageUtils.h"

namespace qx {
namespace branding {

QuomBranding::QuomBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

QuomBranding::~QuomBranding() = default;

QString QuomBranding::getStyleSheet() const
{
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Quom.css"));
}

QString QuomBranding::getSysTrayIcon() const
{
    return QStringLiteral(":/res/images/icone_backup_box.png");
}

QStringList QuomBranding::getAnimatedSysTrayIcon() const
{
    // A list of one frame; the call is virtual, so a subclass with another icon changes the frame
    // too.
    return QStringList() << getSysTrayIcon();
}

QString QuomBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Quom/Kestry_SlashScreen.png");
}

QString QuomBranding::getPleaseWait() const
{
    return QStringLiteral(":/res/images/Quom/Kestry_pleaseWait.png");
}

QString QuomBranding::getResourcePath() const
{
    return QStringLiteral(":/res/images/Quom/");
}

QString QuomBranding::getTextColor(qx::view::TextType kind) const
{
    switch (kind) {
    case view::TEXT_LINK:
    case view::TEXT_ALERT:
    case view::TEXT_TITLE_MESSAGE:
        return QStringLiteral("color: rgb(233, 71, 8);");
    case view::TEXT_NORMAL:
        return QStringLiteral("color: rgb(66, 66, 66);");
    // Unlisted kinds come out white, not in the grey of TEXT_NORMAL.
    default:
        return QStringLiteral("color: rgb(255, 255, 255);");
    }
}

QMap<int, QString> QuomBranding::supportedLanguage() const
{
    QMap<int, QString> languages;
    // QMap sorts by key, so iteration follows the numeric values of the constants, not the order
    // written here.
    for (core::ELanguageDef language :
         {core::LANG_EN, core::LANG_ES, core::LANG_PT, core::LANG_RU, core::LANG_SC})
        languages.insert(language, core::LanguageUtils::langueToString(language));
    return languages;
}

bool QuomBranding::isQxWindowFooterVisible() const
{
    return true;
}

int QuomBranding::getBackupMode() const
{
    return 1;
}

bool QuomBranding::isManagerInstallationPreselected() const
{
    return false;
}

QString QuomBranding::getWebSite() const
{
    return QString::fromLatin1(web::kQuomSite);
}

} // namespace branding
} // namespace qx
