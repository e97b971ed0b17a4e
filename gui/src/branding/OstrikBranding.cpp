/*
 * Configures the backup edition for one customer, in behaviour as well as in look. Construction
 * has an effect beyond the object, the switching on of a log, whereas the answers are constants or
 * appended style text. The option preset works differently: it writes into a model that the caller
 * hands in.
 */
#include "branding/OstrikBranding.h"

#include "branding/WebAddresses.h"
#include "model/BackupOptionsModel.h"
#include "tools/OstrikLog.h"

namespace qx {
namespace branding {

OstrikBranding::OstrikBranding(QString const& bundlePath) : BackupBranding(bundlePath)
{
    // Called on the class, not on an object this edition owns, and the destructor does not undo
    // it.
    tools::OstrikLog::enableLog(true);
}

OstrikBranding::~OstrikBranding() = default;

QString OstrikBranding::getStyleSheet() const
{
    return BackupBranding::getStyleSheet() +
           loadCssFile(QStringLiteral(":/res/StyleSheet/StyleSheet_Backup_Ostrik.css"));
}

QString OstrikBranding::getSplashScreen() const
{
    return QStringLiteral(":res/images/Ostrik/backup-splash.png");
}

QString OstrikBranding::getBackupManagerIcon(bool installed) const
{
    return installed ? QStringLiteral(":res/images/qxBackupManagerInstalled.png")
                     : QStringLiteral(":res/images/qxBackupManagerInstall.png");
}

bool OstrikBranding::autoMinimise() const
{
    return true;
}

bool OstrikBranding::autoMainScreen() const
{
    return true;
}

bool OstrikBranding::isFileVerificationSupported() const
{
    return true;
}

int OstrikBranding::getFileCheckAttemptNumber() const
{
    return 3;
}

void OstrikBranding::applyBrandingSpecificOptions(QSharedPointer<qx::model::BackupOptionsModel> options) const
{
    // A null pointer is accepted and leaves nothing to do.
    if (options.isNull())
        return;
    options->selectPhotosFiles(false);
    options->selectMusiqueFiles(false);
    options->selectVideoFiles(false);
    options->selectDocumentFiles(true);
    options->selectPresentationFiles(true);
    options->selectSpreadSheetFiles(true);
    options->setLiveBackup(true);
    // Comes last, once all the choices above are in the model.
    options->updateOptions();
}

QString OstrikBranding::getWebSite() const
{
    return QString::fromLatin1(web::kOstrikSite);
}

QString OstrikBranding::getCustomerName() const
{
    return QStringLiteral("Ostrik");
}

} // namespace branding
} // namespace qx
