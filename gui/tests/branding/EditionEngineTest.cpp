// What the editions tell the engine and ask of it, over the fake engine: the
// meta tags each family sends and when, the launcher tag, the product
// identifier and the redirect address built on it, the vault data folder,
// and what a second selection does.
#include "support/QxTest.h"

#include "EditionSupport.h"
#include "branding/AbstractBranding.h"
#include "branding/WebAddresses.h"
#include "core/PrivateTempFolder.h"
#include "tools/OstrikLog.h"

#include <QFile>
#include <QTest>
#include <QUrlQuery>

#include <map>

using qx::branding::BrandingSingleton;
using qx::branding::IBranding;

namespace {

// The engine resolves each key to the text given here; other keys to the
// fake's default.
void answerKeys(const std::map<std::wstring, std::wstring>& texts)
{
    // The lambda holds its own copy of the map, because callers pass temporaries that are gone by
    // the time the engine is asked. A further call replaces the answers given before, which
    // several tests use to change a key halfway.
    qx::fake::setAnswer("qxAPP_Translate", [texts](const qx::fake::Call& call) {
        const auto found = texts.find(call.args.at(0));
        return found != texts.end() ? qx::fake::Answer(found->second)
                                    : qx::fake::Answer(L"T(" + call.args.at(0) + L")");
    });
}

QString redirectBase()
{
    // The host comes from the shared constant but the path is spelled out, so a changed path has
    // to be changed here too.
    return QString("https://%1/logiciel/redirect/").arg(qx::branding::web::kRedirectHost);
}

} // namespace

// Qt Test runs the private slots in the order declared, with init() before and cleanup() after
// each test function or data row. The order matters for the first test, which needs a process
// where no edition was made yet. Most tests make an edition, clear the fake's record of calls and
// then compare the exact list of calls that follows.
class EditionEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void noEditionBeforeTheFirstSelection();
    void eachFamilyTellsTheEngineItsAliasWhenMade_data();
    void eachFamilyTellsTheEngineItsAliasWhenMade();
    void anAliasTheEngineRefusesIsSentEmpty();
    void theLauncherTagIsSentByBackupEditionsOnly_data();
    void theLauncherTagIsSentByBackupEditionsOnly();
    void theEditionForOstrikSwitchesItsLogOn();
    void theProductIdentifierIsTheEnginesNumber_data();
    void theProductIdentifierIsTheEnginesNumber();
    void theRedirectAddressCarriesKeyLanguageAndProduct();
    void theVaultDataFolderFollowsTheEngine_data();
    void theVaultDataFolderFollowsTheEngine();
    void aSecondSelectionReplacesTheEdition();
};

void EditionEngineTest::init()
{
    qx::fake::reset();
}

void EditionEngineTest::cleanup()
{
    // The log switch is process-wide and the Ostrik test turns it on. Turning it off here also
    // covers a test that stopped early at a failed check.
    qx::tools::OstrikLog::enableLog(false);
}

void EditionEngineTest::noEditionBeforeTheFirstSelection()
{
    // The selected edition outlives a single test, so the null answer can be checked only while
    // nothing in this process has made one.
    if (edition::made())
        QSKIP("an edition was made earlier in this process");
    QVERIFY(BrandingSingleton::getBranding().isNull());
}

void EditionEngineTest::eachFamilyTellsTheEngineItsAliasWhenMade_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QStringList>("calls");
    // The expected order is part of the check: ask for the alias by the file name alone, without
    // its folders, then clear the last error, then send the alias received.
    const QStringList asked = {"qxAPP_GetAppInfo(RunBrellon_Mac.app)", "qxAPP_ClearLastError()",
                               "qxAPP_SetMetaTag(APPALIAS,DESKTOP)"};
    QTest::newRow("backup") << "FERROW" << asked;
    QTest::newRow("vault") << "LOCKVANEBRELLON" << asked;
    // The online editions always run as the backup application.
    QTest::newRow("online") << "TARKO" << QStringList{"qxAPP_SetMetaTag(APPALIAS,BACKUP)"};
}

void EditionEngineTest::eachFamilyTellsTheEngineItsAliasWhenMade()
{
    QFETCH(QString, productLine);
    QFETCH(QStringList, calls);
    // Has to come before make(), since the alias is asked for while the edition is being made. The
    // online row gets the same DESKTOP answer and must still send BACKUP.
    edition::answerAlias("DESKTOP");
    const QSharedPointer<IBranding> made = edition::make(productLine, "/Volumes/Stick/RunBrellon_Mac.app");
    QCOMPARE(edition::engineCalls(), calls);
    QCOMPARE(made->getApplicationName(), QString("RunBrellon_Mac.app"));
    // Once made, the edition's answers send nothing more.
    qx::fake::clearCalls();
    // The results are dropped on purpose; only the absence of engine calls counts here.
    made->isBackupManager();
    made->isBackupDesktop();
    made->getStyleSheet();
    made->setBrandingName("X");
    QCOMPARE(edition::engineCalls(), QStringList());
}

void EditionEngineTest::anAliasTheEngineRefusesIsSentEmpty()
{
    // One edition of the backup family and one of the vault family. MORVANEONLINE belongs to the
    // backup family despite its name: it asks for its alias, which the online family does not.
    for (const QString productLine : {"MORVANEONLINE", "LOCKVANEMORVANE"}) {
        // init() ran once for the whole function, so the second round needs its own reset to drop
        // the first round's calls.
        qx::fake::reset();
        qx::fake::setAnswer("qxAPP_GetAppInfo",
                            qx::fake::Answer::error(L"1", L"FATAL", L"[qxAPP_getAppInfo] Error"));
        const QSharedPointer<IBranding> made = edition::make(productLine, "/opt/Morvane_Backup_Manager.app");
        // The channel is emptied before the tag is sent, so the tag is not
        // refused; its empty value removes it.
        QCOMPARE(edition::engineCalls(),
                 QStringList({"qxAPP_GetAppInfo(Morvane_Backup_Manager.app)", "qxAPP_ClearLastError()",
                              "qxAPP_SetMetaTag(APPALIAS,)"}));
        QCOMPARE(QString::fromStdWString(qx::fake::errorText(qx::fake::Channel::Application)), QString());
        // The file name contains "Manager", yet the edition is no manager: the role follows the
        // engine's alias, and an empty alias gives none of the roles.
        QVERIFY(!made->isBackupManager());
        QVERIFY(!made->isBackupDesktop());
        QVERIFY(!made->autoMinimise());
    }
}

void EditionEngineTest::theLauncherTagIsSentByBackupEditionsOnly_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<bool>("sends");
    QTest::newRow("backup") << "QUOM" << true;
    QTest::newRow("vault") << "ENCRYPTIONAPPLICATION" << false;
    QTest::newRow("online") << "NIMRAONLINE" << false;
}

void EditionEngineTest::theLauncherTagIsSentByBackupEditionsOnly()
{
    QFETCH(QString, productLine);
    QFETCH(bool, sends);
    const QSharedPointer<IBranding> made = edition::make(productLine);
    QVERIFY(!made->isQ9());
    // Making the edition has already sent an alias tag, which would otherwise show up in the lists
    // compared below.
    qx::fake::clearCalls();
    made->setIsQ9(false);
    QVERIFY(!made->isQ9());
    QCOMPARE(edition::engineCalls(), QStringList());
    // Sent at every call with true, never withdrawn by false.
    made->setIsQ9(true);
    made->setIsQ9(true);
    QVERIFY(made->isQ9());
    made->setIsQ9(false);
    QVERIFY(!made->isQ9());
    const QString tag = "qxAPP_SetMetaTag(ISQ9,Q9)";
    // Two calls with true give two tags for a backup edition, and the calls with false add none.
    // The flag itself changes in the other families as well; only the sending differs.
    QCOMPARE(edition::engineCalls(), sends ? QStringList({tag, tag}) : QStringList());
}

void EditionEngineTest::theEditionForOstrikSwitchesItsLogOn()
{
    const QString folder = qx::core::PrivateTempFolder::path();
    QVERIFY(!folder.isEmpty());
    QFile log(folder + "/ostriklog.txt");
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.close();
    QVERIFY(log.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    edition::make("FERROW");
    qx::tools::OstrikLog::log("before");
    // The file is still 0 bytes after a line logged under FERROW, which shows that the switch
    // comes from selecting OSTRIK and not from making just any edition.
    QCOMPARE(log.size(), qint64(0));
    edition::make("OSTRIK");
    qx::tools::OstrikLog::log("after");
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Only the end of the file is compared, because a line carries other text before its two tabs.
    QVERIFY(log.readAll().endsWith("\t\tafter\n"));
    log.remove();
}

void EditionEngineTest::theProductIdentifierIsTheEnginesNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::newRow("number") << "42" << 42;
    // White space around the number is ignored, so " 70\n" reads as 70, while text that is no
    // number gives 0.
    QTest::newRow("padded") << " 70\n" << 70;
    QTest::newRow("not a number") << "abc" << 0;
    QTest::newRow("marker") << "@@__UNKNOWN__@@" << 0;
    QTest::newRow("empty") << "" << 0;
}

void EditionEngineTest::theProductIdentifierIsTheEnginesNumber()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    const QSharedPointer<IBranding> made = edition::make("LOCKVANEBRELLON");
    answerKeys({{L"QX_PRODUCT_ID", text.toStdWString()}});
    qx::fake::clearCalls();
    QCOMPARE(made->getProductID(), id);
    // The question must go out during this call: the record was cleared after the edition was
    // made, and exactly one call is expected.
    QCOMPARE(edition::engineCalls(), QStringList("qxAPP_Translate(QX_PRODUCT_ID)"));
}

void EditionEngineTest::theRedirectAddressCarriesKeyLanguageAndProduct()
{
    // Built directly and never selected, so the address tested is the one the base class gives.
    qx::branding::AbstractBranding defaults;
    answerKeys({{L"QX_PRODUCT_ID", L"42"}});
    QCOMPARE(defaults.getRedirectWebPage("faq_orbeli", "EN").toString(QUrl::FullyEncoded),
             redirectBase() + "?origine=faq_orbeli&language=EN&product=42");
    // The engine is asked again at each call; the number is written unsigned.
    answerKeys({{L"QX_PRODUCT_ID", L"-1"}});
    // The identifier -1 written as an unsigned 32-bit number is 4294967296 - 1 = 4294967295.
    QCOMPARE(QUrlQuery(defaults.getRedirectWebPage("k", "FR")).queryItemValue("product"),
             QString("4294967295"));
    answerKeys({{L"QX_PRODUCT_ID", L"abc"}});
    // An unreadable identifier does not drop the parameter; it is sent as product=0.
    QCOMPARE(QUrlQuery(defaults.getRedirectWebPage("k", "FR")).queryItemValue("product"), QString("0"));
    // A key holding the query's own delimiters stays one value.
    answerKeys({{L"QX_PRODUCT_ID", L"7"}});
    // Left unescaped, this key would end at "a", add a second product with the value 1 and turn
    // the rest of the address into a fragment. The checks below look for each of these effects.
    const QUrl url = defaults.getRedirectWebPage("a&product=1#x", "E N");
    const QUrlQuery query(url);
    QCOMPARE(query.allQueryItemValues("product"), QStringList("7"));
    // Full decoding is asked for because the default form may leave delimiters percent-encoded.
    QCOMPARE(query.queryItemValue("origine", QUrl::FullyDecoded), QString("a&product=1#x"));
    QCOMPARE(query.queryItemValue("language", QUrl::FullyDecoded), QString("E N"));
    QCOMPARE(url.fragment(), QString());
    QCOMPARE(url.host(), QString(qx::branding::web::kRedirectHost));
}

void EditionEngineTest::theVaultDataFolderFollowsTheEngine_data()
{
    QTest::addColumn<QString>("productLine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a name") << "LOCKVANEBRELLON"
                            << "Coffres Brellon"
                            << "Coffres Brellon";
    QTest::newRow("empty") << "LOCKVANEBRELLON"
                           << ""
                           << "My Vaults";
    QTest::newRow("marker") << "LOCKVANEMORVANE"
                            << "@@__UNKNOWN__@@"
                            << "My Vaults";
    // A text with an at sign anywhere is not taken as a folder name, so "me@home" falls back just
    // as the engine's marker does.
    QTest::newRow("an at sign") << "ENCRYPTIONAPPLICATION"
                                << "me@home"
                                << "My Vaults";
    // The other families keep their fixed folder and ask nothing.
    QTest::newRow("backup") << "MORVANEONLINE"
                            << "Coffres"
                            << "My Backup";
    QTest::newRow("online") << "ORBELIONLINE"
                            << "Coffres"
                            << "My Backup";
}

void EditionEngineTest::theVaultDataFolderFollowsTheEngine()
{
    QFETCH(QString, productLine);
    QFETCH(QString, text);
    QFETCH(QString, folder);
    const QSharedPointer<IBranding> made = edition::make(productLine);
    // Setting the answer after the edition is made is enough, since the folder is asked for when
    // getDataFolderName() is called.
    answerKeys({{L"APP_DATA_PATH", text.toStdWString()}});
    QCOMPARE(made->getDataFolderName(), folder);
    // Asked anew at each call.
    answerKeys({{L"APP_DATA_PATH", L"Later"}});
    // Rows that fell back to "My Vaults" must also give "Later" now, so the fallback is not
    // remembered. The other families keep the folder of their row.
    QCOMPARE(made->getDataFolderName(), made->isLockvane() ? QString("Later") : folder);
}

void EditionEngineTest::aSecondSelectionReplacesTheEdition()
{
    edition::answerAlias("MANAGER");
    const QSharedPointer<IBranding> first = edition::make("LOCKVANEBRELLON");
    qx::fake::clearCalls();
    edition::answerAlias("BACKUP");
    const QSharedPointer<IBranding> second = edition::make("LOCKVANEBRELLON", "/opt/Other.app");
    // The same product line still yields a new object; an edition made earlier is not reused.
    QVERIFY(second != first);
    QCOMPARE(BrandingSingleton::getBranding(), second);
    QCOMPARE(edition::engineCalls(), QStringList({"qxAPP_GetAppInfo(Other.app)", "qxAPP_ClearLastError()",
                                                  "qxAPP_SetMetaTag(APPALIAS,BACKUP)"}));
    // The edition a component still holds keeps its answers.
    QVERIFY(first->isBackupManager());
    // The first edition was made under MANAGER and the second under BACKUP, so the role is fixed
    // when an edition is made and later engine answers do not reach it.
    QVERIFY(!second->isBackupManager());
    QCOMPARE(first->getBrandingName(), QString("LOCKVANEBRELLON"));

    qx::fake::clearCalls();
    const QSharedPointer<IBranding> third = edition::make("HEXMOORONLINE");
    QCOMPARE(BrandingSingleton::getBranding(), third);
    QCOMPARE(edition::className(*third), QString("HexmoorOnlineBranding"));
    // The online family sends its fixed tag without asking for an alias, so the list holds one
    // call where the vault edition above had three.
    QCOMPARE(edition::engineCalls(), QStringList("qxAPP_SetMetaTag(APPALIAS,BACKUP)"));
}

// The class is declared in this source file and uses Q_OBJECT, so its generated moc code has to be
// included here, after the class.
QX_TEST_CLASS(EditionEngineTest)
#include "EditionEngineTest.moc"
