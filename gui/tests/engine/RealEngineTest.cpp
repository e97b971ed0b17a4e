// ctest-label: engine
// The program's classes over the real libqxBackup: the unit texts come from
// the engine's message catalogue.
#include "support/QxTest.h"

#include "core/AppActionController.h"
#include "core/FileUtils.h"

#include <QTest>

using qx::core::AppActionController;
using qx::core::FileUtils;

class RealEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void sizesCarryTheCataloguesUnits();
    void anEmptyKeyAnswersEmpty();
};

void RealEngineTest::sizesCarryTheCataloguesUnits()
{
    QCOMPARE(FileUtils::getConvertedSizeWithUnit("2048", false), QString("2.0KB"));
    QCOMPARE(FileUtils::getConvertedSizeWithUnit("1073741824", true), QString("1.0 GB"));
}

void RealEngineTest::anEmptyKeyAnswersEmpty()
{
    QCOMPARE(AppActionController::translate(QString()), QString());
}

QX_TEST_CLASS(RealEngineTest)
#include "RealEngineTest.moc"
