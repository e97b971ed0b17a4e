#pragma once
// An edition whose switches a test sets: the defaults of every edition
// (AbstractBranding) except the answers below, which read public fields.
// edition::makeTest() makes one the process's edition (through the test
// seam of BrandingSingleton, asking the engine nothing) and returns it, so
// a test can switch it afterwards; its branding name is "TESTEDITION".
//
// Components that cache what they learnt of the edition (the action
// controllers) must be reset by the test after a switch.

#include "branding/AbstractBranding.h"
#include "branding/BrandingSingleton.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>

namespace edition {

class TestEdition : public qx::branding::AbstractBranding {
  public:
    bool desktop = false;      // isBackupDesktop
    bool vault = false;        // isLockvane
    bool online = false;       // isOnlineBackup
    bool onlineDesktop = false; // isOnlineBackupDesktop
    bool mail = false;         // isBackupMailerSupported
    bool verification = false; // isFileVerificationSupported
    bool localOptional = false; // isLocalBackupOptional
    bool manager = false;      // useBackupManager
    ProductLine productLine = PRODUCT_LINE_BACKUP;
    bool notifications = false; // isNotificationSytemSupported
    bool minimise = false;      // autoMinimise
    bool mainScreen = false;    // autoMainScreen
    int maxProfiles = -1;      // getMaxProfiles
    bool backupButton = false; // isBackupButtonSupported
    bool createOnline = true;  // isCreateOnlineAvailable
    bool advertising = true;   // isAdvertisingTextVisible
    bool oneAccount = false;   // oneOnlineAccount
    bool onlineRestore = false; // isOnlineRestoreSupported
    // Empty: every language.
    QMap<int, QString> languages;

    bool isBackupDesktop() const override { return desktop; }
    bool isLockvane() const override { return vault; }
    bool isOnlineBackup() const override { return online; }
    bool isOnlineBackupDesktop() const override { return onlineDesktop; }
    bool isBackupMailerSupported() const override { return mail; }
    bool isFileVerificationSupported() const override { return verification; }
    bool isLocalBackupOptional() const override { return localOptional; }
    bool useBackupManager() override { return manager; }
    ProductLine getProductLine() const override { return productLine; }
    bool isNotificationSytemSupported() const override { return notifications; }
    bool autoMinimise() const override { return minimise; }
    bool autoMainScreen() const override { return mainScreen; }
    QMap<int, QString> supportedLanguage() const override { return languages; }
    int getMaxProfiles() const override { return maxProfiles; }
    bool isBackupButtonSupported() const override { return backupButton; }
    bool isCreateOnlineAvailable() const override { return createOnline; }
    bool isAdvertisingTextVisible() const override { return advertising; }
    bool oneOnlineAccount() const override { return oneAccount; }
    bool isOnlineRestoreSupported() const override { return onlineRestore; }
};

inline QSharedPointer<TestEdition> makeTest()
{
    const QSharedPointer<TestEdition> edition(new TestEdition);
    edition->setBrandingName(QStringLiteral("TESTEDITION"));
    qx::branding::BrandingSingleton::setBrandingForTesting(edition);
    return edition;
}

} // namespace edition
