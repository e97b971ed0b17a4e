// The factories of the backup controllers and of the shared models, and the
// desktop controller's own engine calls.
#include "support/QxTest.h"

#include "branding/TestEdition.h"
#include "controller/AbstractMailerController.h"
#include "controller/ControllerFactory.h"
#include "core/ActionControllerFactory.h"
#include "core/ActionControllerLazyFactory.h"
#include "core/BackupActionController.h"
#include "core/DesktopBackupActionController.h"
#include "fakeengine/FakeEngine.h"
#include "model/HostInfoModel.h"
#include "model/ModelLazyFactory.h"

#include <QTest>

using qx::branding::IBranding;
using qx::core::ActionControllerFactory;
using qx::core::ActionControllerLazyFactory;
using qx::core::BackupActionController;
using qx::core::DesktopBackupActionController;
using qx::core::IActionController;

// Checks that the lazy factory keeps one answer per product line, an empty one included, while the
// plain factory builds afresh, and that both getInstance() calls reach the same kept object.
// init() empties the fake engine and the cache and installs a test edition. A test that needs
// another edition changes it before its first request, since the first answer is the one kept.
// What a controller asked of the engine is read back from the calls the fake recorded.
class ControllerFactoriesTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void aLineWithoutControllerIsCachedEmpty();
    void lineZeroIsTheEditionsLine();
    void theFactoryMakesANewOneEachTime();
    void desktopControllerThroughBothInstances_data();
    void desktopControllerThroughBothInstances();
    void desktopSetupAndScan();
    void noEditionNoController();
    void modelsAreMadeOnce();
    void noMailController();
};

void ControllerFactoriesTest::init()
{
    qx::fake::reset();
    // The cache is static and outlives a single test, so a controller made under an earlier
    // edition would otherwise answer here.
    ActionControllerLazyFactory::reset();
    edition::makeTest();
}

void ControllerFactoriesTest::cleanup()
{
    ActionControllerLazyFactory::reset();
}

void ControllerFactoriesTest::aLineWithoutControllerIsCachedEmpty()
{
    edition::makeTest()->productLine = IBranding::PRODUCT_LINE_SYNC;
    QVERIFY(!ActionControllerLazyFactory::holds(IBranding::PRODUCT_LINE_SYNC));
    QVERIFY(ActionControllerLazyFactory::getActionController(0).isNull());
    QVERIFY(ActionControllerLazyFactory::holds(IBranding::PRODUCT_LINE_SYNC));
    QVERIFY(!ActionControllerLazyFactory::holds(IBranding::PRODUCT_LINE_BACKUP));
    QVERIFY(ActionControllerLazyFactory::getActionController(IBranding::PRODUCT_LINE_SYNC).isNull());
    // Line 1 is asked for explicitly, whatever the edition's line.
    QVERIFY(!BackupActionController::getInstance().isNull());
    QVERIFY(ActionControllerLazyFactory::holds(IBranding::PRODUCT_LINE_BACKUP));
}

void ControllerFactoriesTest::lineZeroIsTheEditionsLine()
{
    const QSharedPointer<IActionController> first = ActionControllerLazyFactory::getActionController(0);
    QVERIFY(!first.isNull());
    QCOMPARE(ActionControllerLazyFactory::getActionController(IBranding::PRODUCT_LINE_BACKUP), first);
    QCOMPARE(ActionControllerLazyFactory::getActionController(0), first);
    QCOMPARE(BackupActionController::getInstance().data(), first.data());
    // Kept after the edition changes its mind: the cache answers.
    edition::makeTest()->desktop = true;
    QCOMPARE(ActionControllerLazyFactory::getActionController(0), first);
    // The kept controller was made for an edition that was not desktop, so it is not of the
    // desktop type, and the new setting does not cause another to be made.
    QVERIFY(DesktopBackupActionController::getInstance().isNull());
}

void ControllerFactoriesTest::theFactoryMakesANewOneEachTime()
{
    const auto a = ActionControllerFactory::getActionController(IBranding::PRODUCT_LINE_BACKUP);
    const auto b = ActionControllerFactory::getActionController(IBranding::PRODUCT_LINE_BACKUP);
    QVERIFY(!a.isNull() && !b.isNull());
    // Shared pointers compare by address, and both objects are alive here, so unequal pointers
    // mean two controllers.
    QVERIFY(a != b);
    QVERIFY(ActionControllerFactory::getActionController(IBranding::PRODUCT_LINE_SYNC).isNull());
    // The plain factory must not fill the lazy cache on the side.
    QVERIFY(!ActionControllerLazyFactory::holds(IBranding::PRODUCT_LINE_BACKUP));
}

void ControllerFactoriesTest::desktopControllerThroughBothInstances_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::newRow("desktop edition") << true;
    QTest::newRow("other edition") << false;
}

void ControllerFactoriesTest::desktopControllerThroughBothInstances()
{
    QFETCH(bool, desktop);
    edition::makeTest()->desktop = desktop;
    // The general accessor goes first and fills the cache; the desktop one then has to find that
    // same object or return null.
    const QSharedPointer<BackupActionController> backup = BackupActionController::getInstance();
    QVERIFY(!backup.isNull());
    const QSharedPointer<DesktopBackupActionController> desktopController = DesktopBackupActionController::getInstance();
    QCOMPARE(!desktopController.isNull(), desktop);
    // The cast brings both sides to the base type, so that the addresses can be compared.
    if (desktop)
        QCOMPARE(static_cast<BackupActionController*>(desktopController.data()), backup.data());
    // Asking for the desktop type has not replaced the kept controller in either row.
    QCOMPARE(BackupActionController::getInstance(), backup);
}

void ControllerFactoriesTest::desktopSetupAndScan()
{
    edition::makeTest()->desktop = true;
    const QSharedPointer<DesktopBackupActionController> c = DesktopBackupActionController::getInstance();
    QVERIFY(!c.isNull());
    c->setupEngine("1");
    c->tearDownEngine();
    QCOMPARE(int(qx::fake::calls("qxBackupDesktop_Setup").size()), 1);
    // The desktop controller has a setup call of its own; the general one must not be made as
    // well.
    QVERIFY(qx::fake::calls("qxBackup_Setup").empty());

    QVERIFY(c->scanDevices("/media/u/KEY"));
    QCOMPARE(QString::fromStdWString(qx::fake::calls("qxBackupDesktop_ScanDevices").at(0).args.at(0)),
             QString("/media/u/KEY"));
    qx::fake::setAnswer("qxBackupDesktop_ScanDevices",
                        qx::fake::Answer::error(L"1", L"FATAL", L"Can't access backup destination"));
    // The refusal shows as false, and the error text also stays pending in the Backup channel.
    QVERIFY(!c->scanDevices(QString()));
    // Left for the poller to report.
    QVERIFY(!qx::fake::errorText(qx::fake::Channel::Backup).empty());
}

void ControllerFactoriesTest::noEditionNoController()
{
    qx::branding::BrandingSingleton::setBrandingForTesting(QSharedPointer<IBranding>());
    QVERIFY(ActionControllerLazyFactory::getActionController(0).isNull());
    QVERIFY(!ActionControllerLazyFactory::holds(IBranding::PRODUCT_LINE_BACKUP));
    QVERIFY(!ActionControllerLazyFactory::holds(IBranding::PRODUCT_LINE_SYNC));
}

void ControllerFactoriesTest::modelsAreMadeOnce()
{
    const auto host = qx::model::ModelLazyFactory::getHostInfoModel();
    QVERIFY(!host.isNull());
    QCOMPARE(qx::model::ModelLazyFactory::getHostInfoModel(), host);
}

void ControllerFactoriesTest::noMailController()
{
    QVERIFY(qx::controller::ControllerFactory::createMailerController().isNull());
}

QX_TEST_CLASS(ControllerFactoriesTest)
#include "ControllerFactoriesTest.moc"
