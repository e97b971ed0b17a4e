// MorvaneBackup: fixes the product line, version and build number of the
// shipped program and runs its start-up (core/QxApplication).

#include "core/ApplicationSetup.h"
#include "core/QxApplication.h"

#include <QLocale>
#include <QString>

int main(int argc, char** argv)
{
    qx::core::registerResources();
    const QString version = QLocale::c().toString(1.1, 'f', 1);
    const QString build = QStringLiteral("%1").arg(19755, 5, 10, QLatin1Char('0'));
    return qx::core::QxApplication::exec(QStringLiteral("LOCKVANEBRELLON"), version, build, argc, argv);
}
