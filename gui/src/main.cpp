// MorvaneBackup: fixes the product line, version and build number of the
// program and runs its start-up (core/QxApplication).

#include "core/ApplicationSetup.h"
#include "core/QxApplication.h"

#include <QLocale>
#include <QString>

// The product line is a build setting: the shipped program is the
// LOCKVANEBRELLON edition; another line builds the same program as that
// line's edition.
#ifndef QX_PRODUCT_LINE
#define QX_PRODUCT_LINE "LOCKVANEBRELLON"
#endif

int main(int argc, char** argv)
{
    qx::core::registerResources();
    const QString version = QLocale::c().toString(1.1, 'f', 1);
    const QString build = QStringLiteral("%1").arg(19755, 5, 10, QLatin1Char('0'));
    return qx::core::QxApplication::exec(QStringLiteral(QX_PRODUCT_LINE), version, build, argc, argv);
}
