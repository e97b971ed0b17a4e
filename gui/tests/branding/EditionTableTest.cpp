// Every product line the program knows, one written in lower case and the
// empty one: which edition each selects, under which name, and the answers
// that tell the editions apart.
#include "support/QxTest.h"

#include "EditionSupport.h"
#include "branding/AbstractBranding.h"
#include "branding/WebAddresses.h"
#include "tools/OstrikLog.h"

#include <QTest>

using qx::branding::IBranding;

namespace {

// Answers are turned into short texts so that a whole group of them fits in one column, and a
// failed comparison prints the group together instead of one bare boolean.
QString flag(bool value)
{
    return value ? "1" : "0";
}

// The order and spelling of the nine switches are repeated in kBackup, kVault and kOnline below. A
// switch added, moved or renamed here has to change there too, and in the replace() calls of the
// rows that look for "notifications=0" or "footer=0".
QString switches(IBranding& edition)
{
    // One arg() call with nine texts fills %1 to %9 in a single pass, so the order of the
    // arguments alone decides which answer lands behind which name.
    return QString("lockvane=%1 online=%2 onlineDesktop=%3 useManager=%4 oneAccount=%5 onlineRestore=%6 "
                   "notifications=%7 animation=%8 footer=%9")
        .arg(flag(edition.isLockvane()), flag(edition.isOnlineBackup()),
             flag(edition.isOnlineBackupDesktop()), flag(edition.useBackupManager()),
             flag(edition.oneOnlineAccount()), flag(edition.isOnlineRestoreSupported()),
             flag(edition.isNotificationSytemSupported()), flag(edition.isVaultAnimationSupported()),
             flag(edition.isQxWindowFooterVisible()));
}

// Manager, desktop, auto-minimise and auto-main-screen of the edition made
// again under each alias the engine may answer.
QString aliasFlags(const QString& productLine)
{
    // One part per alias, "ALIAS=" and four characters: M or -, D or -, then auto-minimise and
    // auto-main-screen as 1 or 0. "DESKTOP=-D11" reads as not the manager, the desktop, both
    // automatic switches on.
    QStringList parts;
    // The empty alias comes last, and its answer stays set in the fake engine when the function
    // returns. An edition made afterwards in the same test is therefore made under the empty
    // alias.
    for (const QString alias : {"BACKUP", "DESKTOP", "MANAGER", ""}) {
        // The answer is set before the edition is made, so that an edition asking for its alias
        // while it is being made already meets the new one.
        edition::answerAlias(alias);
        const QSharedPointer<IBranding> made = edition::make(productLine);
        // The empty alias is printed as two quotes; without them its part would begin with a bare
        // "=" and be hard to spot in a failure message.
        parts << (alias.isEmpty() ? QString("''") : alias) + "=" + (made->isBackupManager() ? "M" : "-") +
                     (made->isBackupDesktop() ? "D" : "-") + flag(made->autoMinimise()) +
                     flag(made->autoMainScreen());
    }
    return parts.join(' ');
}

// Joins the colours of the five kinds with " | ", since a colour such as "255, 0, 0" contains
// commas and spaces itself. The cast lets plain numbers stand for the enum values, and the
// k...Colours constants list their colours in the order of this loop.
QString colours(const IBranding& edition)
{
    QStringList parts;
    for (int kind : {0, 1, 2, 3, 9}) {
        // The prefix "color: rgb(" has 11 characters and the ending ");" has 2, hence 11 and 13
        // below. "color: rgb(255, 0, 0);" has 22 characters, so mid(11, 9) leaves "255, 0, 0".
        QString text = edition.getTextColor(static_cast<qx::view::TextType>(kind));
        // Shortened only when it has the exact form of a colour rule.
        if (text.startsWith("color: rgb(") && text.endsWith(");"))
            text = text.mid(11, text.size() - 13);
        // A text of another form goes in whole, so an edition that loses the semicolon or the
        // prefix fails the comparison instead of being trimmed into a match.
        parts << text;
    }
    return parts.join(" | ");
}

// Asks for kinds 0, 2, 3 and 9, in the order in which kOem and kOnlineOem list the tags. Kind 9
// answers OOPS in each row of the table.
QString oemTags(const IBranding& edition)
{
    QStringList parts;
    for (int kind : {0, 2, 3, 9}) {
        const QString tag = edition.getOEMSpecificTag(static_cast<IBranding::OEMText>(kind));
        // An empty tag becomes two quotes, so that it still holds its place in the joined text.
        // The two NOCREATE rows rely on this for kind 0.
        parts << (tag.isEmpty() ? QString("''") : tag);
    }
    return parts.join(' ');
}

QString languages(const IBranding& edition)
{
    QStringList parts;
    // QMap iterates by ascending key, and the keys are integers, so the text does not depend on
    // the order in which an edition inserted its languages: 6 comes before 10. An empty map gives
    // the empty text.
    const QMap<int, QString> map = edition.supportedLanguage();
    for (auto it = map.begin(); it != map.end(); ++it)
        parts << QString("%1=%2").arg(it.key()).arg(it.value());
    return parts.join(' ');
}

// Builds the "firm" text for both sides of the comparison: the rows pass the expected values, the
// test passes the edition's answers. The wording can change here without touching any row.
QString firm(const QString& customer, const char* site, bool online)
{
    return "customer=" + customer + " site=" + QString::fromLatin1(site) + " online=" + flag(online);
}

const char* const kNoSite = "";

// The usual switches of the backup family. Rows that differ in one switch copy this text and
// replace that switch, which keeps the difference visible in the row.
const QString kBackup = "lockvane=0 online=0 onlineDesktop=0 useManager=1 oneAccount=0 onlineRestore=0 "
                        "notifications=0 animation=0 footer=0";
// Against kBackup the vault editions also turn on one account, online restore and notifications,
// and they still use the backup manager.
const QString kVault = "lockvane=1 online=0 onlineDesktop=0 useManager=1 oneAccount=1 onlineRestore=1 "
                       "notifications=1 animation=0 footer=0";
// The online editions are the ones that do without the backup manager and the ones with the vault
// animation.
const QString kOnline = "lockvane=0 online=1 onlineDesktop=1 useManager=0 oneAccount=1 onlineRestore=1 "
                        "notifications=0 animation=1 footer=1";
// The copy is needed because replace() changes the text in place and kOnline is const. The line
// must also stay below kOnline: constants of one source file are initialised from top to bottom,
// and an earlier position would copy a text not yet built.
const QString kOnlineNoRestore = QString(kOnline).replace("onlineRestore=1", "onlineRestore=0");

// The alias decides here: MANAGER makes the edition a manager, DESKTOP makes it a desktop and
// turns both automatic switches on, and the two others turn on nothing.
const QString kBackupAliases = "BACKUP=--00 DESKTOP=-D11 MANAGER=M-00 ''=--00";
// Manager and desktop follow the alias as in kBackupAliases, but both automatic switches are on
// under each of the four aliases.
const QString kAlwaysAutoAliases = "BACKUP=--11 DESKTOP=-D11 MANAGER=M-11 ''=--11";
// Vault editions still become the manager under MANAGER, but DESKTOP has no effect on them.
const QString kVaultAliases = "BACKUP=--00 DESKTOP=--00 MANAGER=M-00 ''=--00";
// For the online editions none of the four aliases changes any of the flags.
const QString kOnlineAliases = "BACKUP=--00 DESKTOP=--00 MANAGER=--00 ''=--00";

const QString kBackupLimits = "password=6 profiles=-1";
// The same two values that theDefaultsBelongToNoProductLine expects from the bare defaults; the
// backup family raises the password length from 4 to 6.
const QString kLimits = "password=4 profiles=-1";

const QString kOem = "QT_WELCOME_2GB COPYRIGHT_TVK QT_BCKP_OPTIN_ORBELI OOPS";
const QString kOnlineOem = "QT_WELCOME_2GB COPYRIGHT_TVK_2011 QT_BCKP_OPTIN_ORBELI OOPS";

const QString kColours = "42, 115, 175 | 255, 0, 0 | 102, 102, 102 | 2, 50, 139 | 102, 102, 102";
// Differs from kColours in the colour of kind 3, which is white here.
const QString kVaultColours = "42, 115, 175 | 255, 0, 0 | 102, 102, 102 | 255, 255, 255 | 102, 102, 102";
// Differs from kColours in all five places.
const QString kQuomColours = "233, 71, 8 | 233, 71, 8 | 66, 66, 66 | 233, 71, 8 | 255, 255, 255";

const QString kTray = ":/res/images/Orbeli/orbeli_logo_mac.png";
const QString kVaultTray = ":/res/images/Lockvane/box-icone.png";
const QString kOnlineTray = ":/res/images/Orbeli/orbeli_logo_old.png";
// Some paths have a slash after the colon and some do not. Images are compared as plain text, so
// each must be written here exactly as the edition answers it; that both spellings resolve is
// tested in ResourcesTest.
const QString kSplash = ":res/images/Orbeli/00_splash_KZB2.png";
// Tray icon, one space, splash screen: the order in which the test joins the two. It uses kTray
// and so has to stay below it.
const QString kFerrowImages = kTray + " " + ":res/images/Ferrow/backup-splash.png";
const QString kFerrowLanguages = "0=EN 5=ES 6=FR 10=PT";

} // namespace

// The class has Q_OBJECT and lives in a source file, so its generated .moc file must be included
// after the definition, at the end of the file.
class EditionTableTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void eachProductLineSelectsItsEdition_data();
    void eachProductLineSelectsItsEdition();
    void theDefaultsBelongToNoProductLine();
};

void EditionTableTest::init()
{
    // Qt Test calls init() before each data row, not just once per function, so a row does not
    // start with the alias answer that the row before it left behind.
    qx::fake::reset();
}

void EditionTableTest::cleanup()
{
    // Runs after each row, even a failed one, so logging that was on during a row is not carried
    // into the next.
    qx::tools::OstrikLog::enableLog(false);
}

// Each row has to supply its values in the order of these ten columns. String literals can go next
// to QString values, because Qt Test stores a literal as a QString. The row's tag is the product
// line itself, with the row "empty" as the exception.
void EditionTableTest::eachProductLineSelectsItsEdition_data()
{
    using namespace qx::branding::web;
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("aliases");
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QString>("firm");
    QTest::addColumn<QString>("oem");
    QTest::addColumn<QString>("colours");
    QTest::addColumn<QString>("images");
    QTest::addColumn<QString>("languages");

    // Backup family.
    QTest::newRow("MORVANEONLINE") << "MorvaneBackupBranding"
                                   << "MORVANEONLINE"
                                   << QString(kBackup).replace("notifications=0", "notifications=1")
                                   << kBackupAliases << kBackupLimits << firm("", kNoSite, true) << kOem
                                   << kColours << kTray + " " + kSplash << "";
    QTest::newRow("BRELLON") << "BrellonBranding"
                             << "BRELLON" << kBackup << kBackupAliases << kBackupLimits
                             << firm("Brellon", kBrellonSite, true) << kOem << kColours
                             << kTray + " :res/images/Brellon/splash_mac.png"
                             << "";
    // The four FERROW lines give the same answers here apart from class and name. What else sets
    // them apart is the options they preset, covered in PresetsTest.
    QTest::newRow("FERROW") << "FerrowBranding"
                            << "FERROW" << kBackup << kAlwaysAutoAliases << kBackupLimits
                            << firm("Ferrow", kFerrowSite, true) << kOem << kColours << kFerrowImages
                            << kFerrowLanguages;
    QTest::newRow("FERROWMUSIC") << "FerrowMusicBranding"
                                 << "FERROWMUSIC" << kBackup << kAlwaysAutoAliases << kBackupLimits
                                 << firm("Ferrow", kFerrowSite, true) << kOem << kColours << kFerrowImages
                                 << kFerrowLanguages;
    QTest::newRow("FERROWPHOTO") << "FerrowPhotoBranding"
                                 << "FERROWPHOTO" << kBackup << kAlwaysAutoAliases << kBackupLimits
                                 << firm("Ferrow", kFerrowSite, true) << kOem << kColours << kFerrowImages
                                 << kFerrowLanguages;
    QTest::newRow("FERROWOFFICE") << "FerrowOfficeBranding"
                                  << "FERROWOFFICE" << kBackup << kAlwaysAutoAliases << kBackupLimits
                                  << firm("Ferrow", kFerrowSite, true) << kOem << kColours << kFerrowImages
                                  << kFerrowLanguages;
    QTest::newRow("OSTRIK") << "OstrikBranding"
                            << "OSTRIK" << kBackup << kAlwaysAutoAliases << kBackupLimits
                            << firm("Ostrik", kOstrikSite, true) << kOem << kColours
                            << kTray + " :res/images/Ostrik/backup-splash.png"
                            << "";
    QTest::newRow("LANTHORN") << "LanthornBranding"
                              << "LANTHORN" << kBackup << kBackupAliases << kBackupLimits
                              << firm("Lanthorn", kLanthornSite, true) << kOem << kColours
                              << kTray + " " + kSplash << "";
    // LanthornBranding serves two product lines, and the edition keeps the name it was asked for:
    // LANTHORN2 must not come back as LANTHORN.
    QTest::newRow("LANTHORN2") << "LanthornBranding"
                               << "LANTHORN2" << kBackup << kBackupAliases << kBackupLimits
                               << firm("Lanthorn", kLanthornSite, true) << kOem << kColours
                               << kTray + " " + kSplash << "";
    QTest::newRow("ORBELI") << "OrbeliBranding"
                            << "ORBELI" << kBackup << kBackupAliases << kBackupLimits
                            << firm("", kNoSite, true) << kOem << kColours << kTray + " " + kSplash << "";
    // Shares customer and site with BRELLON but has a splash screen of its own.
    QTest::newRow("BRELLONIMAGE") << "BrellonSnapwellBranding"
                                  << "BRELLONIMAGE" << kBackup << kBackupAliases << kBackupLimits
                                  << firm("Brellon", kBrellonSite, true) << kOem << kColours
                                  << kTray + " :res/images/Brellon/Brellon_Snapwell/00_splash.png"
                                  << "";
    // Departs from the family in footer, colours, tray icon and languages. The customer name is
    // empty although the edition has a site, so the two cannot be derived from each other.
    QTest::newRow("QUOM") << "QuomBranding"
                          << "QUOM" << QString(kBackup).replace("footer=0", "footer=1") << kBackupAliases
                          << kBackupLimits << firm("", kQuomSite, true) << kOem << kQuomColours
                          << ":/res/images/icone_backup_box.png :res/images/Quom/Kestry_SlashScreen.png"
                          << "0=EN 5=ES 10=PT 11=RU 15=SC";
    QTest::newRow("NIMRA") << "NimraBranding"
                           << "NIMRA" << kBackup << kBackupAliases << kBackupLimits
                           << firm("NIMRA", kNoSite, true) << kOem << kColours
                           << kTray + " :res/images/nimra/splashscreenNIMRA_Mac.png"
                           << "";
    // The one row of the backup family without online support, and the one row of the table that
    // limits the profiles, to 5 instead of -1.
    QTest::newRow("QUILLET") << "QuilletBranding"
                             << "QUILLET" << kBackup << kBackupAliases << "password=6 profiles=5"
                             << firm("Quillet", kNoSite, false) << kOem << kColours
                             << kTray + " :res/images/Quillet/splash_mac.png"
                             << "";
    // Vault family.
    QTest::newRow("LOCKVANEBRELLON") << "BrellonLockvaneBranding"
                                     << "LOCKVANEBRELLON" << kVault << kVaultAliases << kLimits
                                     << firm("Brellon", kBrellonSite, true) << kOem << kVaultColours
                                     << kVaultTray + " :/res/images/Lockvane/Brellon/QJ_splash.png"
                                     << "";
    QTest::newRow("LOCKVANEMORVANE") << "LockvaneBranding"
                                     << "LOCKVANEMORVANE" << kVault << kVaultAliases << kLimits
                                     << firm("", kNoSite, true) << kOem << kVaultColours
                                     << kVaultTray + " :/res/images/Lockvane/QJ_splash_MAC.png"
                                     << "";
    // Same answers as LOCKVANEBRELLON apart from class, name and online support. kVault still
    // holds onlineRestore=1, so isOnlineRestoreSupported() stays true while isOnlineSupported() is
    // false.
    QTest::newRow("LOCKVANEBRELLONLOCAL") << "BrellonLockvaneWithoutOnlineBranding"
                                          << "LOCKVANEBRELLONLOCAL" << kVault << kVaultAliases << kLimits
                                          << firm("Brellon", kBrellonSite, false) << kOem << kVaultColours
                                          << kVaultTray + " :/res/images/Lockvane/Brellon/QJ_splash.png"
                                          << "";
    QTest::newRow("ENCRYPTIONAPPLICATION")
        << "EncryptionApplicationBranding"
        << "ENCRYPTIONAPPLICATION" << kVault << kVaultAliases << kLimits
        << firm("Powered by Orbeli", kNoSite, true) << kOem << kVaultColours
        << kVaultTray + " :/res/images/Lockvane/EncryptionApplication/QJ_splash.png"
        << "";
    // Online family.
    QTest::newRow("ORBELIONLINE") << "OnlineBranding"
                                  << "ORBELIONLINE" << kOnline << kOnlineAliases << kLimits
                                  << firm("Orbeli", kNoSite, true) << kOnlineOem << kColours
                                  << kOnlineTray + " :res/images/Orbeli/00_splash_KZW.png"
                                  << "";
    QTest::newRow("HEXMOORONLINE") << "HexmoorOnlineBranding"
                                   << "HEXMOORONLINE" << kOnlineNoRestore << kOnlineAliases << kLimits
                                   << firm("Hexmoor", kHexmoorSite, true) << kOnlineOem << kColours
                                   << kOnlineTray + " :res/images/Hexmoor/splash_hexmoor.png"
                                   << "";
    // Apart from class and name, only the welcome tag differs from HEXMOORONLINE.
    QTest::newRow("HEXMOORONLINEMOBILE")
        << "HexmoorOnlineMobileBranding"
        << "HEXMOORONLINEMOBILE" << kOnlineNoRestore << kOnlineAliases << kLimits
        << firm("Hexmoor", kHexmoorSite, true)
        << "QT_WELCOME_20GB_3M COPYRIGHT_TVK_2011 QT_BCKP_OPTIN_ORBELI OOPS" << kColours
        << kOnlineTray + " :res/images/Hexmoor/splash_hexmoor.png"
        << "";
    QTest::newRow("NIMRAONLINE") << "NimraOnlineBranding"
                                 << "NIMRAONLINE" << kOnline << kOnlineAliases << kLimits
                                 << firm("NIMRA", kNoSite, true)
                                 << "QT_WELCOME_10GB_6M COPYRIGHT_TVK_2011 QT_BCKP_OPTIN_ORBELI OOPS"
                                 << kColours << kOnlineTray + " :res/images/nimra/splashscreenNIMRA_Mac.png"
                                 << "";
    // Like the two HEXMOOR lines, an online edition without online restore.
    QTest::newRow("TARKO") << "TarkoOnlineBranding"
                           << "TARKO" << kOnlineNoRestore << kOnlineAliases << kLimits
                           << firm("Tarko", kTarkoSite, true) << kOnlineOem << kColours
                           << kOnlineTray + " :res/images/tarko/splash_tarko.png"
                           << "";
    // Kind 0 has no welcome tag in this row and the next, which oemTags() shows as two quotes.
    QTest::newRow("ORBELIONLINENOCREATE")
        << "OrbeliOnlineBranding"
        << "ORBELIONLINENOCREATE" << kOnline << kOnlineAliases << kLimits << firm("Orbeli", kNoSite, true)
        << "'' COPYRIGHT_TVK_2011 QT_BCKP_OPTIN_ORBELI OOPS" << kColours
        << kOnlineTray + " :res/images/Orbeli/00_splash_KZW.png"
        << "";
    QTest::newRow("ORBELIONLINESTORAGENOCREATE")
        << "OrbeliOnlineStorageBranding"
        << "ORBELIONLINESTORAGENOCREATE" << kOnline << kOnlineAliases << kLimits
        << firm("Orbeli", kNoSite, true) << "'' COPYRIGHT_TVK_2011 QT_BCKP_OPTIN_ORBELI OOPS" << kColours
        << kOnlineTray + " :res/images/Orbeli/00_splash_KZW.png"
        << "";
    // Product lines that match no row: the maker's edition, renamed.
    QTest::newRow("lockvanebrellon") << "MorvaneBackupBranding"
                                     << "MORVANEONLINE"
                                     << QString(kBackup).replace("notifications=0", "notifications=1")
                                     << kBackupAliases << kBackupLimits << firm("", kNoSite, true) << kOem
                                     << kColours << kTray + " " + kSplash << "";
    // An empty tag would say little in the test report, so the row is called "empty" and the test
    // turns that word into an empty product line.
    QTest::newRow("empty") << "MorvaneBackupBranding"
                           << "MORVANEONLINE"
                           << QString(kBackup).replace("notifications=0", "notifications=1") << kBackupAliases
                           << kBackupLimits << firm("", kNoSite, true) << kOem << kColours
                           << kTray + " " + kSplash << "";
}

void EditionTableTest::eachProductLineSelectsItsEdition()
{
    // QFETCH declares a local variable named after its column. The locals switches, firm, colours
    // and languages hide the helper functions of the same names, which is why those are called
    // with a leading "::" below. The local "edition" does not get in the way of edition::make,
    // because a name before "::" is never looked up as a variable.
    QFETCH(QString, edition);
    QFETCH(QString, name);
    QFETCH(QString, switches);
    QFETCH(QString, aliases);
    QFETCH(QString, limits);
    QFETCH(QString, firm);
    QFETCH(QString, oem);
    QFETCH(QString, colours);
    QFETCH(QString, images);
    QFETCH(QString, languages);
    const QString productLine =
        QString(QTest::currentDataTag()) == "empty" ? QString() : QTest::currentDataTag();

    // Comes first because it makes four editions of its own and changes the engine's answer each
    // time. The edition made on the next line is a fresh one, under the empty alias left by the
    // last round.
    QCOMPARE(aliasFlags(productLine), aliases);
    const QSharedPointer<IBranding> made = edition::make(productLine);
    QVERIFY(!made.isNull());
    QCOMPARE(edition::className(*made), edition);
    QCOMPARE(made->getBrandingName(), name);
    // The same two values hold for every row; the bare defaults answer 2 and SYNC instead.
    QCOMPARE(int(made->getProductLine()), 1);
    QCOMPARE(made->getProductLineStr(), QString("BACKUP"));
    QCOMPARE(::switches(*made), switches);
    QCOMPARE(
        QString("password=%1 profiles=%2").arg(made->getMinimumSizePassword()).arg(made->getMaxProfiles()),
        limits);
    // The temporary byte array behind constData() lives until the end of the full expression, long
    // enough for firm() to copy the text. Storing the pointer in a variable first would leave it
    // dangling.
    QCOMPARE(
        ::firm(made->getCustomerName(), made->getWebSite().toLatin1().constData(), made->isOnlineSupported()),
        firm);
    QCOMPARE(oemTags(*made), oem);
    QCOMPARE(::colours(*made), colours);
    QCOMPARE(made->getSysTrayIcon() + " " + made->getSplashScreen(), images);
    QCOMPARE(::languages(*made), languages);
}

// Makes AbstractBranding directly, past the singleton, so these are the answers an edition
// inherits for whatever it does not override.
void EditionTableTest::theDefaultsBelongToNoProductLine()
{
    // What an edition answers where it changes nothing, and the product line
    // no edition keeps.
    qx::branding::AbstractBranding defaults;
    QCOMPARE(int(defaults.getProductLine()), 2);
    QCOMPARE(defaults.getProductLineStr(), QString("SYNC"));
    QCOMPARE(defaults.getApplicationName(), QString("MorvaneBackup.app"));
    QCOMPARE(defaults.getDataFolderName(), QString("My Backup"));
    QCOMPARE(defaults.getDesktopDataFolderName(), QString("MorvaneDesktop"));
    QCOMPARE(defaults.getBrandingName(), QString());
    QCOMPARE(defaults.getPoweredByLink(), QString(qx::branding::web::kOnlineServiceSite));
    QCOMPARE(defaults.getWindowBorderPolicy(), Qt::WindowFlags(Qt::Window));
    QCOMPARE(defaults.getPopupBorderPolicy(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // Joined into one text, so that the number of frames and their order are checked along with
    // the paths.
    QCOMPARE(
        defaults.getAnimatedSysTrayIcon().join(' '),
        QString(
            ":/res/images/Backup/systray/backup-64x64-1.png :/res/images/Backup/systray/backup-64x64-2.png "
            ":/res/images/Backup/systray/backup-64x64-3.png :/res/images/Backup/systray/backup-64x64-4.png "
            ":/res/images/Backup/systray/backup-64x64-5.png"));
    // These are bare file names without a folder; ResourcesTest puts getVaultResourcePath() in
    // front of them to find the images.
    QCOMPARE(defaults.getAnimatedUploader().join(' '),
             QString("upload-1.png upload-2.png upload-3.png upload-4.png "
                     "upload-5.png upload-6.png upload-7.png upload-8.png"));
    QCOMPARE(defaults.getMinimumSizePassword(), 4);
    QCOMPARE(defaults.getMaxProfiles(), -1);
    QVERIFY(defaults.isOnlineSupported());
    QVERIFY(!defaults.useBackupManager());
    QVERIFY(defaults.isCreateOnlineAvailable());
    QVERIFY(defaults.showOptinOrbeli());
    // The defaults ask the engine nothing when made.
    QCOMPARE(edition::engineCalls(), QStringList());
}

QX_TEST_CLASS(EditionTableTest)
#include "EditionTableTest.moc"
