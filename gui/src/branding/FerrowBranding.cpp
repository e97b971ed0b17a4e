/*
 * Gives the backup edition Ferrow's look, a short language list and presets that back all files up
 * live. The music, photo and office editions derive from it and replace the presets while keeping
 * the look and the languages.
 */
#include "branding/FerrowBranding.h"

#include "branding/WebAddresses.h"
#include "core/LanguageUtils.h"
#include "model/BackupOptionsModel.h"

namespace qx {
namespace branding {

FerrowBranding::FerrowBranding(QString const& bundlePath) : BackupBranding(bundlePath) {}

FerrowBranding::~FerrowBranding() = default;

QString FerrowBranding::getStyleSheet() const
{
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Ferrow.css"));
}

QString FerrowBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Ferrow/backup-splash.png");
}

QString FerrowBranding::getBackupManagerIcon(bool installed) const
{
    // The picture follows the state the caller passes in; nothing is looked up here.
    return installed ? QStringLiteral(":res/images/qxBackupManagerInstalled.png")
                     : QStringLiteral(":res/images/qxBackupManagerInstall.png");
}

bool FerrowBranding::autoInstallBackupManager() const
{
    return true;
}

bool FerrowBranding::autoMinimise() const
{
    return true;
}

bool FerrowBranding::autoMainScreen() const
{
    return true;
}

QMap<int, QString> FerrowBranding::supportedLanguage() const
{
    // The map is keyed by language code, so walking it gives ascending code order, whatever the
    // order of the list below.
    QMap<int, QString> languages;
    for (core::ELanguageDef language : {core::LANG_EN, core::LANG_ES, core::LANG_FR, core::LANG_PT})
        languages.insert(language, core::LanguageUtils::langueToString(language));
    return languages;
}

void FerrowBranding::applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    if (options.isNull())
        return;
    // Unlike BrellonBranding, this leaves the automatic start as the options object had it; just
    // the file selection and live backup are set.
    options->selectAllFiles(true);
    options->setLiveBackup(true);
    options->updateOptions();
}

QString FerrowBranding::getWebSite() const
{
    return QString::fromLatin1(web::kFerrowSite);
}

QString FerrowBranding::getCustomerName() const
{
    return QStringLiteral("Ferrow");
}

} // namespace branding
} // namespace qx
