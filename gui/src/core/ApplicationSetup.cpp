/*
 * Sets the application's name and version, then registers the compiled-in resources before reading
 * the style sheet from them; setUpApplication leaves the time zone step to its caller.
 */
#include "core/ApplicationSetup.h"

#include <QApplication>
#include <QFile>

// Q_INIT_RESOURCE names a function of the global namespace.
static void registerCommon()
{
    Q_INIT_RESOURCE(common);
}

static void registerStyleSheetsVault()
{
    Q_INIT_RESOURCE(styleSheets_Vault);
}

static void registerLockVane()
{
    Q_INIT_RESOURCE(lockVane);
}

namespace qx {
namespace core {

void registerResources()
{
    registerCommon();
    registerStyleSheetsVault();
    registerLockVane();
}

void nameTimeZoneFile()
{
    // A TZ set to empty text also counts as set; the leading colon marks a file path.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

void setUpApplication(QApplication& application)
{
    QApplication::setApplicationName(QStringLiteral("MorvaneBackup"));
    QApplication::setApplicationVersion(QStringLiteral(QX_GUI_VERSION));
    registerResources();
    QFile styleSheet(QStringLiteral(":/styleSheets/common.qss"));
    // A sheet that does not open leaves the style unchanged, with no report.
    if (styleSheet.open(QIODevice::ReadOnly))
        application.setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
}

} // namespace core
} // namespace qx
