// The backup options of a profile: the options element read and written
// back with what the program does not own intact, the engine settings per
// edition, rule selection and removal, the mail rule, the campaign
// blacklist, custom extensions and the choices on the current rule.
#include "support/QxTest.h"

#include "branding/EditionSupport.h"
#include "core/AppActionController.h"
#include "core/FileUtils.h"
#include "model/BackupOptionsModel.h"
#include "support/DomTree.h"

#include <QSignalSpy>
#include <QTest>

using qx::core::FileUtils;
using qx::model::BackupOptionsModel;
using qx::model::SyncRule;
using qx::test::domTree;
namespace model = qx::model;

namespace {

// The "options" element of a new profile's document as the engine wrote it
// (qxBackup_ReadProfile), indented as it was, with unknown attributes and
// children added to each element the program carries.
const char* const kCaptured = R"(<options>
        <mainHost extra="x">
            <property key="systemDiskId">root@ADCE0AE648F2CE548B2104B5BF3C1D73</property>
            <property key="future">y</property>
        </mainHost>
        <gui warnBeforeDeletion="false" autoCheckForUpdate="true" language="EN" version="1.1" theme="dark">
            <window x="1" />
        </gui>
        <marketing seen="3">
            <blacklist>
                <campaign>spring</campaign>
            </blacklist>
            <tutorial show="true" step="2" />
            <note>kept</note>
        </marketing>
        <engine isSetupDone="false" doLiveSync="false" doSyncInStart="true" s3Mode="false" nbRevisionToKeep="3" future="yes">
            <uuid></uuid>
            <fileverification enabled="false" retry="0" mode="fast" />
            <more />
        </engine>
        <syncRules>
            <syncRule type="FILE" location="LOCAL">
                <targets>
                    <target>/tmp/qxguitest-Y1y93N/home</target>
                    <target include="false">/tmp/qxguitest-Y1y93N/home/.cache/</target>
                </targets>
                <filters>
                    <filter type="EXTENSION">ai,bmp,cdr,cmx,csv,doc,docx,dot,dotx,eps,gif,htm,html,jpeg,jpg,mht,odg,odp,ods,odt,otp,ots,ott,pdf,png,pot,pps,ppsx,ppt,pptx,psd,psp,qpw,raw,rtf,sda,sdc,sdd,sdw,shw,stc,sti,stw,svg,sxc,sxi,sxw,tex,text,tif,tiff,txt,vor,wpd,wpg,xcf,xls,xlsx,xlt,xltx</filter>
                </filters>
            </syncRule>
        </syncRules>
    </options>)";

// Ends the whole test process on malformed XML, since QVERIFY returns without a value and so
// cannot be used in a function that returns an element. The caller supplies the document and must
// keep it while it walks from the returned element to siblings or children.
QDomElement parse(QDomDocument& document, const QString& xml)
{
    if (!document.setContent(xml))
        qFatal("not XML: %s", qPrintable(xml));
    return document.documentElement();
}

// Hands the four elements to the model as the profile parser does; the
// document is dropped at once, as the parser's is.
void give(BackupOptionsModel& options, const QString& xml)
{
    QDomDocument document;
    const QDomElement root = parse(document, xml);
    // A child the text lacks comes back as a null QDomElement and is still handed over, so each
    // setter also gets its empty case from here. The syncRules element is not handed over; tests
    // that need rules add them with addSyncRule.
    options.setHostOptions(root.firstChildElement("mainHost"));
    options.setGuiOptions(root.firstChildElement("gui"));
    options.setMarketingOptions(root.firstChildElement("marketing"));
    options.setEngineOptions(root.firstChildElement("engine"));
}

// Gives the model as one comparable text. domTree puts attributes in alphabetical order and writes
// childless elements in the short form, so expected strings must follow that form and not the
// order of the source XML. Writing also changes the model: its backup language becomes the
// program's.
QString written(BackupOptionsModel& options)
{
    QDomDocument document;
    return domTree(options.toXML(document));
}

// Each call makes a new object. Rules are compared by pointer in these tests, so two rules with
// equal type and location still count as different ones.
QSharedPointer<SyncRule> rule(model::SyncRuleLocation location, model::SyncRuleType type = model::FILE)
{
    return QSharedPointer<SyncRule>(new SyncRule(location, type));
}

// Keeps document order and repeated names, so the result serves both to check the order of
// children and to count rules.
QStringList childNames(const QString& xml)
{
    QDomDocument document;
    QStringList names;
    for (QDomElement e = parse(document, xml).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        names << e.tagName();
    return names;
}

} // namespace

class BackupOptionsModelTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this before each test function and before each data row, so fake engine state
    // does not carry over from one row to the next.
    void init() { qx::fake::reset(); }

    void aNewModel();
    void theOptionsElementComesBackWithItsUnknowns();
    void emptyElementsAreNotWritten();
    void engineElement_data();
    void engineElement();
    void plainOptions();
    void ruleSelection();
    void ruleRemoval();
    void anEmptyCurrentRule();
    void mailRule();
    void blacklistAndTutorial();
    void customExtensions_data();
    void customExtensions();
    void choicesOnTheCurrentRule();
    void copiesAreDeep();
};

void BackupOptionsModelTest::aNewModel()
{
    BackupOptionsModel options;
    // A new model has a current rule that is not in its rule list: getCurrentSyncRule() gives a
    // local rule while existSyncRule() finds none. That is why the written document has an empty
    // syncRules element although there is a rule to edit.
    QVERIFY(options.getCurrentSyncRule());
    QCOMPARE(options.getCurrentSyncRule()->getLocation(), model::LOCAL);
    QVERIFY(!options.existSyncRule(model::FILE, model::LOCAL));
    QVERIFY(options.getShowTutorial());
    QVERIFY(!options.isSetupDone());
    // With no gui element read, the version is this fixed default and the language is empty. The
    // written document carries neither, because no gui element is created for them.
    QCOMPARE(options.getVersion(), QString("2.7.00000"));
    QCOMPARE(options.getLanguageBackup(), QString());
    QCOMPARE(written(options), QString("<options><syncRules/></options>"));
    // A language given to a new model (a vault being created) is kept.
    options.setLanguageBackup("AR");
    QCOMPARE(options.getLanguageBackup(), QString("AR"));
}

// Reads the captured options, writes them unchanged and compares the whole tree, then changes the
// engine settings and checks that only the owned attributes move while the unknown ones stay.
void BackupOptionsModelTest::theOptionsElementComesBackWithItsUnknowns()
{
    edition::make("MORVANEONLINE");
    BackupOptionsModel options;
    give(options, kCaptured);
    QDomDocument document;
    for (QDomElement r =
             parse(document, kCaptured).firstChildElement("syncRules").firstChildElement("syncRule");
         !r.isNull(); r = r.nextSiblingElement()) {
        // setData takes a document of its own, so the rule element is copied with its whole
        // subtree into a fresh one. Passing false to importNode would leave the targets and
        // filters behind.
        QDomDocument one;
        one.appendChild(one.importNode(r, true));
        // Only the location is taken from the XML here; the type is the FILE default of the
        // helper, which fits the single captured rule.
        const QSharedPointer<SyncRule> made = rule(model::string2Location(r.attribute("location")));
        made->setData(one);
        options.addSyncRule(made);
    }
    QVERIFY(!options.isSetupDone());
    QVERIFY(options.isAutoStartBackup());
    QCOMPARE(options.getNbRevisionsToKeep(), 3u);
    QCOMPARE(options.getVersion(), QString("1.1"));
    QCOMPARE(options.getLanguageBackup(), QString("EN"));

    // The program language is set to differ from the EN that was read. With equal values the test
    // could not tell a language that was written anew from one merely kept.
    qx::core::AppActionController::getInstance()->setLanguage("FR");
    const QString text = written(options);
    QCOMPARE(childNames(text), QStringList({"mainHost", "gui", "marketing", "engine", "syncRules"}));
    // Written as read, but for what the program owns: the version and
    // language of the program, and the engine settings.
    QString expected = domTree(QString(kCaptured));
    // The searched text has the attributes in domTree's alphabetical order, unlike kCaptured. A
    // search text that does not match replaces nothing, and the comparison below then fails on the
    // language and version.
    expected.replace("language=\"EN\" theme=\"dark\" version=\"1.1\"",
                     "language=\"FR\" theme=\"dark\" version=\"\"");
    // The rule's four families, written in the program's order.
    const QDomElement rules = parse(document, kCaptured).firstChildElement("syncRules");
    // The captured filter is one alphabetical list, while the rule writes its families one after
    // the other: documents, photos, presentations, spreadsheets. Building the expected text from
    // the FileUtils lists keeps it in step with them.
    expected.replace(rules.firstChildElement().firstChildElement("filters").text(),
                     QStringList{FileUtils::TEXT_DOC.join(','), FileUtils::PHOTOS.join(','),
                                 FileUtils::PRESENTATION.join(','), FileUtils::SPREADSHEETS.join(',')}
                         .join(','));
    QCOMPARE(text, expected);
    // Writing is not free of effects: the model reported EN after reading and reports FR once
    // toXML has run.
    QCOMPARE(options.getLanguageBackup(), QString("FR"));

    // Each value differs from the captured one, for example 3 revisions become 12 and retry goes
    // from 0 to 3. The attributes future, s3Mode and mode and the children uuid and more must
    // survive next to them.
    options.setSetupDone(true);
    options.setLiveBackup(true);
    options.setNbRevisionsToKeep(12);
    options.setFileVerification(true);
    options.setFileCheckAttemptNumber(3);
    const QString changed = written(options);
    QVERIFY(
        changed.contains("<engine doLiveSync=\"true\" doSyncInStart=\"true\" future=\"yes\" "
                         "isSetupDone=\"true\" nbRevisionToKeep=\"12\" s3Mode=\"false\"><uuid/>"
                         "<fileverification enabled=\"true\" mode=\"fast\" retry=\"3\"/><more/></engine>"));
}

// Only a gui element is handed over, so the host, marketing and engine setters get null elements.
// Values set beforehand make it visible which of them a null element resets and which it leaves
// alone.
void BackupOptionsModelTest::emptyElementsAreNotWritten()
{
    BackupOptionsModel options;
    options.setFileVerification(true);
    options.setFileCheckAttemptNumber(4);
    // Turning live backup on also turns the automatic start on, so the later check that the start
    // is off really shows a reset and not the initial value.
    options.setLiveBackup(true);
    options.setNbRevisionsToKeep(3);
    give(options, "<options><gui version=\"3\"/></options>");
    // An empty engine element resets the engine settings, not verification.
    QVERIFY(!options.isLiveBackup());
    QVERIFY(!options.isAutoStartBackup());
    QCOMPARE(options.getNbRevisionsToKeep(), 0u);
    QVERIFY(options.isFileVerificationActivated());
    QCOMPARE(options.getFileCheckAttemptNumber(), 4u);
    qx::core::AppActionController::getInstance()->setLanguage("EN");
    // File verification is still on with 4 attempts, yet nothing of it is written: without an
    // engine element read there is none to write into. The gui element is written, with the
    // version 3 replaced by the program's, which is empty here.
    QCOMPARE(written(options), QString("<options><gui language=\"EN\" version=\"\"/><syncRules/></options>"));
    // An empty marketing element keeps the tutorial flag.
    options.setShowTutorial(false);
    options.setMarketingOptions(QDomElement());
    QVERIFY(!options.getShowTutorial());
}

// The last column packs six results into one text, with a dash for each flag that is off. The
// attempts start at 9 in the test function, so a 9 in the expected text means that the element did
// not touch them.
void BackupOptionsModelTest::engineElement_data()
{
    QTest::addColumn<QString>("edition");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("read");

    // read: setup live start revisions verification attempts
    QTest::newRow("all on") << "MORVANEONLINE"
                            << "<engine isSetupDone=\"true\" doLiveSync=\"true\" doSyncInStart=\"true\" "
                               "nbRevisionToKeep=\"7\"/>"
                            << "setup live start 7 - 9";
    // Reading doLiveSync sets live backup alone. This differs from setLiveBackup(true), which
    // switches the automatic start on as well.
    QTest::newRow("live without start") << "MORVANEONLINE"
                                        << "<engine doLiveSync=\"true\"/>"
                                        << "- live - 0 - 9";
    // Upper case, the digit 1 and a trailing blank each count as off, so the comparison is neither
    // loosened by case nor trimmed.
    QTest::newRow("only exact true")
        << "MORVANEONLINE"
        << "<engine isSetupDone=\"TRUE\" doLiveSync=\"1\" doSyncInStart=\"true \"/>"
        << "- - - 0 - 9";
    // The number is taken whole or not at all: 5a gives 0 and not 5.
    QTest::newRow("revisions no number") << "MORVANEONLINE"
                                         << "<engine nbRevisionToKeep=\"5a\"/>"
                                         << "- - - 0 - 9";
    // A negative number falls back to 0 instead of wrapping round to a huge unsigned count.
    QTest::newRow("revisions negative") << "MORVANEONLINE"
                                        << "<engine nbRevisionToKeep=\"-1\"/>"
                                        << "- - - 0 - 9";
    // The enabled attribute has no effect in this edition, and verification stays off although the
    // text says true. The retry count is read all the same and replaces the 9 with 2.
    QTest::newRow("verification, another edition")
        << "MORVANEONLINE"
        << "<engine><fileverification enabled=\"true\" retry=\"2\"/></engine>"
        << "- - - 0 - 2";
    // In this edition the presence of the fileverification child turns verification on, even when
    // its enabled attribute says false.
    QTest::newRow("verification, the verifying edition")
        << "OSTRIK"
        << "<engine><fileverification enabled=\"false\" retry=\"3\"/></engine>"
        << "- - - 0 verify 3";
    // A missing retry attribute counts as 0 and overwrites the 9, whereas a missing
    // fileverification child, as in the next row, leaves the 9 in place.
    QTest::newRow("verification without retry") << "OSTRIK"
                                                << "<engine><fileverification/></engine>"
                                                << "- - - 0 verify 0";
    QTest::newRow("no verification child keeps both") << "OSTRIK"
                                                      << "<engine nbRevisionToKeep=\"2\"/>"
                                                      << "- - - 2 - 9";
}

void BackupOptionsModelTest::engineElement()
{
    QFETCH(QString, edition);
    QFETCH(QString, engine);
    QFETCH(QString, read);
    // The edition has to be in force before the engine element is read, because it decides whether
    // the fileverification child turns verification on.
    edition::make(edition);
    BackupOptionsModel options;
    options.setFileCheckAttemptNumber(9);
    QDomDocument document;
    options.setEngineOptions(parse(document, engine));
    // All six values are compared as one text, so a failure shows every value at once and not just
    // the first wrong one.
    const QString got = QStringList{options.isSetupDone() ? "setup" : "-",
                                    options.isLiveBackup() ? "live" : "-",
                                    options.isAutoStartBackup() ? "start" : "-",
                                    QString::number(options.getNbRevisionsToKeep()),
                                    options.isFileVerificationActivated() ? "verify" : "-",
                                    QString::number(options.getFileCheckAttemptNumber())}
                            .join(' ');
    QCOMPARE(got, read);
}

// Live backup implies the automatic start, but only in one direction: switching live on forces the
// start on, switching live off leaves it on, and it can then be cleared by itself.
void BackupOptionsModelTest::plainOptions()
{
    BackupOptionsModel options;
    options.setAutoStartBackup(false);
    options.setLiveBackup(true);
    QVERIFY(options.isAutoStartBackup());
    options.setLiveBackup(false);
    QVERIFY(options.isAutoStartBackup());
    options.setAutoStartBackup(false);
    QVERIFY(!options.isAutoStartBackup());

    QSignalSpy estimated(&options, &BackupOptionsModel::signal_sizeEstimatedUpdated);
    QSignalSpy updated(&options, &BackupOptionsModel::signal_optionsUpdated);
    // Five thousand million lies above 4294967295, the largest unsigned 32-bit number, so a size
    // cut to 32 bits on its way would show. The capacity of 1 shifted by 33 serves the same end.
    options.updateSizeEstimated(5000000000ull);
    QCOMPARE(options.getDeviceSizeEstimated(), 5000000000ull);
    QCOMPARE(estimated.count(), 1);
    // Changes no value; it only emits the signal for listeners.
    options.updateOptions();
    QCOMPARE(updated.count(), 1);
    options.setDeviceCapacity(1ull << 33);
    options.setDeviceFreeSpace(7);
    options.setCurrentHostId("h");
    QCOMPARE(options.getDeviceCapacity(), 1ull << 33);
    QCOMPARE(options.getDeviceFreeSpace(), 7ull);
    QCOMPARE(options.getCurrentHostId(), QString("h"));
}

void BackupOptionsModelTest::ruleSelection()
{
    BackupOptionsModel options;
    // This rule belongs to the model but not to its list, so no selection by location can come
    // back to it once another rule has become current.
    const QSharedPointer<SyncRule> first = options.getCurrentSyncRule();
    QSignalSpy loaded(&options, &BackupOptionsModel::signal_optionsLoaded);
    // No online rule: the current rule stays, and is announced.
    options.selectSyncRuleLocation(model::ONLINE);
    QVERIFY(options.getCurrentSyncRule() == first);
    QCOMPARE(loaded.count(), 1);

    // The mail rule goes in first and shares its location with the file rule. Selecting LOCAL must
    // pass over it and reach the file rule, which a search by location alone would not do.
    const QSharedPointer<SyncRule> mail = rule(model::LOCAL, model::MAILER);
    const QSharedPointer<SyncRule> local = rule(model::LOCAL);
    const QSharedPointer<SyncRule> online = rule(model::ONLINE);
    options.addSyncRule(mail);
    options.addSyncRule(local);
    options.addSyncRule(online);
    // A second local file rule and a null pointer. Neither may disturb the lookup below, which
    // finds the rule added earlier.
    options.addSyncRule(rule(model::LOCAL));
    options.addSyncRule(QSharedPointer<SyncRule>());
    QVERIFY(options.getSyncRule(model::FILE, model::LOCAL) == local);
    // Adding a rule does not make it current; that takes a call to selectSyncRuleLocation.
    QVERIFY(options.getCurrentSyncRule() == first);
    options.selectSyncRuleLocation(model::ONLINE);
    QVERIFY(options.getCurrentSyncRule() == online);
    options.selectSyncRuleLocation(model::LOCAL);
    QVERIFY(options.getCurrentSyncRule() == local);
    // One announcement per selection: the one without a match at the start and the two that found
    // a rule.
    QCOMPARE(loaded.count(), 3);
    QDomDocument document;
    // Five calls to addSyncRule lead to three written elements. The mail choice of the current
    // rule has a part in this count, since a mail rule is written only while that choice is on.
    QCOMPARE(childNames(domTree(options.serializeSyncRules(document))).size(), 3);
    // Type and location must both fit one rule. A local mail rule and an online file rule are
    // listed, but together they do not make an online mail rule, and the lookup answers with a
    // null pointer.
    QVERIFY(!options.existSyncRule(model::MAILER, model::ONLINE));
    QVERIFY(options.getSyncRule(model::MAILER, model::ONLINE).isNull());
}

// Removal goes by object identity and not by kind, and it moves the current rule to the first one
// left in the list. The steps cover an unlisted rule, a null pointer, the last rule and the
// removal of all.
void BackupOptionsModelTest::ruleRemoval()
{
    BackupOptionsModel options;
    const QSharedPointer<SyncRule> local = rule(model::LOCAL);
    const QSharedPointer<SyncRule> online = rule(model::ONLINE);
    options.addSyncRule(local);
    options.addSyncRule(online);
    options.selectSyncRuleLocation(model::ONLINE);

    // A rule of a listed kind that is not the listed object: nothing leaves,
    // the first rule becomes current.
    options.removeSyncRule(rule(model::ONLINE));
    QVERIFY(options.existSyncRule(model::FILE, model::ONLINE));
    QVERIFY(options.getCurrentSyncRule() == local);
    options.selectSyncRuleLocation(model::ONLINE);
    // Unlike an unlisted rule, a null pointer leaves the current rule alone. ONLINE is selected
    // again just before, because otherwise the current rule would already be the first one and a
    // change could not be seen.
    options.removeSyncRule(QSharedPointer<SyncRule>());
    QVERIFY(options.getCurrentSyncRule() == online);

    options.removeSyncRule(local);
    QVERIFY(!options.existSyncRule(model::FILE, model::LOCAL));
    QVERIFY(options.getCurrentSyncRule() == online);
    // With the list empty there is no first rule to fall back on, so the current rule becomes
    // null. Callers of getCurrentSyncRule must be ready for that.
    options.removeSyncRule(online);
    QVERIFY(options.getCurrentSyncRule().isNull());
    QDomDocument document;
    QCOMPARE(domTree(options.serializeSyncRules(document)), QString("<syncRules/>"));

    // A model without a current rule is usable again once a rule is added and selected.
    options.addSyncRule(local);
    options.selectSyncRuleLocation(model::LOCAL);
    options.removeAllSyncRules();
    QVERIFY(options.getCurrentSyncRule().isNull());
    QVERIFY(!options.existSyncRule(model::FILE, model::LOCAL));
    // Nothing to select: no current rule, no announcement.
    QSignalSpy loaded(&options, &BackupOptionsModel::signal_optionsLoaded);
    // In ruleSelection a search without a match still announces the rule that stays current. Here
    // there is none left, and the signal is not emitted.
    options.selectSyncRuleLocation(model::LOCAL);
    QCOMPARE(loaded.count(), 0);
}

// Removing all rules leaves a null current rule. Every call that passes its work on to that rule
// must then do nothing, and every question must be answered with false or an empty value.
void BackupOptionsModelTest::anEmptyCurrentRule()
{
    BackupOptionsModel options;
    options.removeAllSyncRules();
    options.selectAllFiles(true);
    options.selectDocumentFiles(true);
    options.selectPresentationFiles(true);
    options.selectSpreadSheetFiles(true);
    options.selectMusiqueFiles(true);
    options.selectVideoFiles(true);
    options.selectPhotosFiles(true);
    options.selectOtherFiles(true);
    options.selectSomeFiles(true);
    options.selectAbsoluteDateFilter(true, "20200101");
    options.selectRelativeDateFilter(true, "3");
    options.selectSizeFilter(true, true, "1", "2");
    // The result says whether the text is acceptable, not whether it was stored: it is true here
    // although there is no rule to keep the extension.
    QVERIFY(options.setCustomFileExtension("a"));
    options.selectMailerFiles(true);
    QDomDocument document;
    // The node list belongs to the document declared above, which has to stay in scope for the
    // call.
    options.setTargets(parse(document, "<targets><target>/a/</target></targets>").childNodes());
    QVERIFY(options.getCurrentSyncRule().isNull());
    const bool answers[] = {options.isDocumentSelected(),
                            options.isSpreadSheetSelected(),
                            options.isPresentationSelected(),
                            options.isVideoSelected(),
                            options.isPhotosSelected(),
                            options.isMusiqueSelected(),
                            options.isOtherFilesSelected(),
                            options.isSomeFilesSelected(),
                            options.isAllFilesSelected(),
                            options.isAbsoluteDateFilterSelected(),
                            options.isRelativeDateFilterSelected(),
                            options.isMailerSelected(),
                            options.hasTargetsIncluded(),
                            options.isSizeFilterSelected(),
                            options.isOnlineSizeFilterSelected()};
    for (bool answer : answers)
        QVERIFY(!answer);
    // The joined text is empty only if each of the four parts is, so one comparison covers them
    // all.
    QCOMPARE(options.getAbsoluteDateFilter() + options.getRelativeDateFilter() + options.getSizeFilter() +
                 options.getOtherFiles(),
             QString());
    QCOMPARE(options.getTargets().count(), 0);
    // Covers selectMailerFiles as well: without a current rule it has not put a mail rule in the
    // list.
    QCOMPARE(written(options), QString("<options><syncRules/></options>"));
}

void BackupOptionsModelTest::mailRule()
{
    BackupOptionsModel options;
    // The initial current rule is not in the list and would not be written. A listed rule is
    // selected first, so that the file rule appears beside the mail rule.
    options.addSyncRule(rule(model::LOCAL));
    options.selectSyncRuleLocation(model::LOCAL);
    options.selectMailerFiles(true);
    QVERIFY(options.isMailerSelected());
    QDomDocument document;
    QCOMPARE(childNames(domTree(options.serializeSyncRules(document))),
             QStringList({"syncRule", "syncRule"}));
    // The mail rule takes the location of the current rule, comes after the file rule and has no
    // children, that is, no targets or filters.
    QVERIFY(domTree(options.serializeSyncRules(document))
                .endsWith("<syncRule location=\"LOCAL\" type=\"MAILER\"/></syncRules>"));
    options.selectMailerFiles(false);
    QVERIFY(!options.isMailerSelected());
    QVERIFY(!domTree(options.serializeSyncRules(document)).contains("MAILER"));

    // The mail rule is written only while the current rule says so.
    options.selectMailerFiles(true);
    // Clears the flag on the rule itself, past selectMailerFiles. The flag is looked at when the
    // rules are written, so the mail rule drops out without being deselected through the model.
    options.getCurrentSyncRule()->setMailerSelected(false);
    QVERIFY(!domTree(options.serializeSyncRules(document)).contains("MAILER"));
}

void BackupOptionsModelTest::blacklistAndTutorial()
{
    BackupOptionsModel options;
    give(options, "<options><marketing><tutorial show=\"false\"/></marketing></options>");
    QVERIFY(!options.getShowTutorial());
    // The marketing element read above has no blacklist child. None is created, so the addition is
    // lost and the campaign does not count as excluded.
    options.addCampaignMarketingExclusion("c1");
    QVERIFY(!options.isCampaignMarketingExcluded("c1"));
    options.setShowTutorial(true);
    QCOMPARE(written(options),
             QString("<options><marketing><tutorial show=\"true\"/></marketing><syncRules/></options>"));

    give(options,
         "<options><marketing><blacklist><campaign>old</campaign></blacklist></marketing></options>");
    QVERIFY(options.getShowTutorial());
    QVERIFY(options.isCampaignMarketingExcluded("old"));
    // Campaign names are compared with regard to case.
    QVERIFY(!options.isCampaignMarketingExcluded("OLD"));
    QVERIFY(!options.isCampaignMarketingExcluded(""));
    // Additions are neither merged nor checked: the repeated name is written twice and the empty
    // one as an empty campaign element. Even so, the empty name is never reported as excluded.
    options.addCampaignMarketingExclusion("new");
    options.addCampaignMarketingExclusion("new");
    options.addCampaignMarketingExclusion("");
    QVERIFY(options.isCampaignMarketingExcluded("new"));
    QVERIFY(!options.isCampaignMarketingExcluded(""));
    // The flag changes in the model but does not reach the text, because this marketing element
    // has no tutorial child and writing adds none.
    options.setShowTutorial(false);
    QCOMPARE(written(options),
             QString("<options><marketing><blacklist><campaign>old</campaign>"
                     "<campaign>new</campaign><campaign>new</campaign><campaign/></blacklist>"
                     "</marketing><syncRules/></options>"));
}

// The last column is what getOtherFiles() returns afterwards. The test function stores the word
// before first, so that word in the column means that the refused text changed nothing.
void BackupOptionsModelTest::customExtensions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("custom");
    // Comma, semicolon and blank all separate. The two blanks between txt and md would enclose an
    // empty part, which is dropped, so four extensions remain.
    QTest::newRow("comma, semicolon and two blanks") << "pdf,odt;txt  md" << true << "pdf,odt,txt,md";
    QTest::newRow("blanks around") << " a , b ;\tc\t" << true << "a,b,c";
    // A text without any extension is accepted and clears the earlier value; it is not treated as
    // a mistake.
    QTest::newRow("only separators") << ", ;; ," << true << "";
    QTest::newRow("empty") << "" << true << "";
    // Line breaks do not separate by themselves, but next to a separator they are trimmed from the
    // ends of a part.
    QTest::newRow("other white space trimmed") << "a\n,\r\nb" << true << "a,b";
    // Joined from pieces because a plain character literal would be read only up to the NUL. One
    // bad part refuses the whole text, so the valid a is not stored either.
    QTest::newRow("a NUL refuses the text") << QString("a,b") + QChar(0) + "c" << false << "before";
    // The literal is split because a hexadecimal escape takes all hex digits that follow; written
    // in one piece, the c would become part of the escape.
    QTest::newRow("a control character inside") << "a,b\x01"
                                                   "c"
                                                << false << "before";
    // The counterpart of the tabs in the second row: at the end of a part a tab is trimmed,
    // between two letters it refuses the text.
    QTest::newRow("a tab inside") << "a,b\tc" << false << "before";
    QTest::newRow("DEL") << "a,b\x7f" << false << "before";
    QTest::newRow("other letters taken")
        << QString::fromUtf8("ü,日本") << true << QString::fromUtf8("ü,日本");
}

void BackupOptionsModelTest::customExtensions()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(QString, custom);
    BackupOptionsModel options;
    options.setCustomFileExtension("before");
    // The spy starts after the first value is stored, so it counts only the call under test: one
    // signal for an accepted text however many extensions it has, none for a refused one.
    QSignalSpy changed(options.getCurrentSyncRule().data(), &SyncRule::signal_changed);
    QCOMPARE(options.setCustomFileExtension(text), taken);
    QCOMPARE(options.getOtherFiles(), custom);
    QCOMPARE(changed.count(), taken ? 1 : 0);
}

void BackupOptionsModelTest::choicesOnTheCurrentRule()
{
    BackupOptionsModel options;
    const QSharedPointer<SyncRule> current = options.getCurrentSyncRule();
    current->setArchiveSelected(true);
    QSignalSpy changed(current.data(), &SyncRule::signal_changed);
    options.selectAllFiles(true);
    // One signal per flag that changes: the choice of all files and the six families checked next.
    // The archive flag is not among them; it keeps its value, whether on as here or off as further
    // down.
    QCOMPARE(changed.count(), 7);
    QVERIFY(options.isAllFilesSelected() && options.isDocumentSelected() && options.isMusiqueSelected() &&
            options.isPhotosSelected() && options.isPresentationSelected() &&
            options.isSpreadSheetSelected() && options.isVideoSelected());
    QVERIFY(current->isArchiveSelected());
    current->setArchiveSelected(false);
    options.selectAllFiles(true);
    QVERIFY(!current->isArchiveSelected());
    // Deselecting all files clears that one flag and leaves the families selected, so it does not
    // undo the call with true.
    options.selectAllFiles(false);
    QVERIFY(!options.isAllFilesSelected());
    QVERIFY(options.isDocumentSelected() && options.isVideoSelected());

    options.selectSomeFiles(true);
    options.selectOtherFiles(true);
    options.selectAbsoluteDateFilter(true, "20240101");
    // The text is kept even when its filter is off: the 4 can still be read while the relative
    // filter reports false.
    options.selectRelativeDateFilter(false, "4");
    QVERIFY(options.isSomeFilesSelected() && options.isOtherFilesSelected() &&
            options.isAbsoluteDateFilterSelected() && !options.isRelativeDateFilterSelected());
    QCOMPARE(options.getAbsoluteDateFilter() + "/" + options.getRelativeDateFilter(), QString("20240101/4"));

    // The size pair of the current rule's location.
    options.selectSizeFilter(true, false, "100", "200");
    QVERIFY(options.isSizeFilterSelected());
    QVERIFY(!options.isOnlineSizeFilterSelected());
    QCOMPARE(options.getSizeFilter(), QString("100"));
    options.addSyncRule(rule(model::ONLINE));
    options.selectSyncRuleLocation(model::ONLINE);
    options.selectSizeFilter(false, true, "100", "200");
    QVERIFY(!options.isSizeFilterSelected());
    QVERIFY(options.isOnlineSizeFilterSelected());
    QCOMPARE(options.getSizeFilter(), QString("200"));

    QDomDocument document;
    options.setTargets(parse(document, "<targets><target>/a/</target></targets>").childNodes());
    QVERIFY(options.hasTargetsIncluded());
    QCOMPARE(options.getTargets().at(0).toElement().text(), QString("/a/"));
    // Targets go straight into the current rule. That rule is the same object as the listed online
    // one, so the lookup sees them without a further step.
    QVERIFY(options.getSyncRule(model::FILE, model::ONLINE)->hasTargetsIncluded());
}

// A QDomElement copied by value still refers to the same node, and a copied QSharedPointer to the
// same rule. The copy must therefore duplicate both, or an edit in one model would show in the
// other.
void BackupOptionsModelTest::copiesAreDeep()
{
    BackupOptionsModel source;
    give(source, kCaptured);
    const QSharedPointer<SyncRule> local = rule(model::LOCAL);
    local->setDocSelected(true);
    source.addSyncRule(local);
    source.selectSyncRuleLocation(model::LOCAL);
    source.selectMailerFiles(true);

    BackupOptionsModel copy(source);
    QCOMPARE(written(copy), written(source));
    // The copy's current rule has to be the one in its own list. If it pointed at the source's
    // rule, edits would change the source and be missing from what the copy writes.
    QVERIFY(copy.getCurrentSyncRule() == copy.getSyncRule(model::FILE, model::LOCAL));
    QVERIFY(copy.getCurrentSyncRule() != local);
    QVERIFY(copy.isMailerSelected());

    copy.selectSyncRuleLocation(model::LOCAL);
    copy.selectDocumentFiles(false);
    copy.addCampaignMarketingExclusion("copy only");
    copy.setShowTutorial(false);
    // Each change made to the copy is looked for in the source: the rule flag, the campaign and
    // the tutorial attribute. The last check makes sure that the copy did change.
    QVERIFY(local->isDocSelected());
    QVERIFY(!source.isCampaignMarketingExcluded("copy only"));
    QVERIFY(written(source).contains("<tutorial show=\"true\" step=\"2\"/>"));
    QVERIFY(!copy.getSyncRule(model::FILE, model::LOCAL)->isDocSelected());
}

QX_TEST_CLASS(BackupOptionsModelTest)
#include "BackupOptionsModelTest.moc"
