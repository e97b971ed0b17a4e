// ctest-label: engine
// The editions over the real libqxBackup, with the meta tags the start-up
// sends: the engine names the application alias of each bundle, and the
// alias sent back decides the application name, the product identifier and
// the vault data folder the engine resolves.
#include "support/QxTest.h"

#include "PendingExports.h"
#include "branding/BrandingSingleton.h"
#include "branding/WebAddresses.h"
#include "core/AppActionController.h"

#include <QTest>

#include <qxBackup.h>

using qx::branding::BrandingSingleton;
using qx::branding::IBranding;
using qx::core::AppActionController;

namespace {

const char* const kStartUpTags[] = {"CUSTOMERNAME",         "DATASOURCE",  "KEYNAME",
                                    "MORVANE_CONTACT_LINK", "PRODUCTLINE", "BRANDING"};

// The edition made as the start-up makes it, followed by the meta tags the
// start-up sends from its answers.
QSharedPointer<IBranding> startUp(const QString& productLine, const QString& bundleName)
{
    BrandingSingleton::init(productLine, "/Applications/Morvane/" + bundleName);
    const QSharedPointer<IBranding> edition = BrandingSingleton::getBranding();
    AppActionController::setMetaTag("CUSTOMERNAME", edition->getCustomerName());
    AppActionController::setMetaTag("DATASOURCE", "Outlook");
    AppActionController::setMetaTag("KEYNAME", " ");
    AppActionController::setMetaTag("MORVANE_CONTACT_LINK",
                                    QString::fromLatin1(qx::branding::web::kSupportPage));
    AppActionController::setMetaTag("PRODUCTLINE", edition->getProductLineStr());
    AppActionController::setMetaTag("BRANDING", edition->getBrandingName());
    return edition;
}

} // namespace

class EditionsOverEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup();

    void eachBundleRunsUnderItsAlias_data();
    void eachBundleRunsUnderItsAlias();
};

void EditionsOverEngineTest::initTestCase()
{
    if (!engineExports("qxAPP_GetAppInfo") || !engineExports("qxAPP_SetMetaTag"))
        QSKIP("libqxBackup does not export qxAPP_GetAppInfo and qxAPP_SetMetaTag yet; "
              "run again once the application-services exports are in the library");
    // A library that declares the function before it is built answers that
    // it is not implemented.
    const QString answer = QString::fromWCharArray(qxAPP_GetAppInfo(L"MorvaneBackup.app"));
    qxAPP_ClearLastError();
    if (answer.contains("not implemented", Qt::CaseInsensitive))
        QSKIP("libqxBackup's qxAPP_GetAppInfo is not implemented yet");
}

void EditionsOverEngineTest::cleanup()
{
    // An empty value removes a tag: the next case starts from the engine's
    // own configuration.
    for (const char* tag : kStartUpTags)
        AppActionController::setMetaTag(tag, QString());
    AppActionController::setMetaTag("APPALIAS", QString());
}

void EditionsOverEngineTest::eachBundleRunsUnderItsAlias_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<int>("productId");
    QTest::addColumn<QString>("dataFolder");
    QTest::newRow("backup") << "MORVANEONLINE"
                            << "MorvaneBackup.app" << false << false << 3 << "My Backup";
    QTest::newRow("manager") << "MORVANEONLINE"
                             << "Morvane_Backup_Manager.app" << true << false << 56 << "My Backup";
    QTest::newRow("desktop") << "MORVANEONLINE"
                             << "MorvaneDesktopBackup.app" << false << true << 103 << "My Backup";
    QTest::newRow("vault") << "LOCKVANEBRELLON"
                           << "RunBrellonGatewell_Mac.app" << false << false << 70 << "My Vaults";
    QTest::newRow("vault manager") << "LOCKVANEBRELLON"
                                   << "BrellonGatewell_Manager.app" << true << false << 72 << "My Vaults";
}

void EditionsOverEngineTest::eachBundleRunsUnderItsAlias()
{
    QFETCH(QString, productLine);
    QFETCH(QString, bundle);
    QFETCH(bool, manager);
    QFETCH(bool, desktop);
    QFETCH(int, productId);
    QFETCH(QString, dataFolder);

    // What the engine says of the bundle's name, whatever product line is
    // in force.
    QString alias, branding;
    AppActionController::getApplicationInfo(bundle, alias, branding);
    QCOMPARE(alias, QString(manager ? "MANAGER" : desktop ? "DESKTOP" : "BACKUP"));
    QCOMPARE(branding, productLine);

    const QSharedPointer<IBranding> edition = startUp(productLine, bundle);
    QCOMPARE(edition->isBackupManager(), manager);
    QCOMPARE(edition->isBackupDesktop(), desktop);
    QCOMPARE(edition->getApplicationName(), bundle);
    // The alias the edition sent back is the one the engine resolves with.
    QCOMPARE(AppActionController::translate("APPLICATION_NAME"), bundle);
    QCOMPARE(edition->getProductID(), productId);
    QCOMPARE(edition->getDataFolderName(), dataFolder);
}

QX_TEST_CLASS(EditionsOverEngineTest)
#include "EditionsOverEngineTest.moc"
