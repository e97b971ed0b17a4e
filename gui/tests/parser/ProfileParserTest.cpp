// The engine's profile document and profile lists read into the profile
// models and list entries; rules compared as trees.
#include "support/QxTest.h"

#include "fakeengine/FakeEngine.h"
#include "parser/ProfileParser.h"
#include "support/DomTree.h"
#include "support/ProfileFields.h"

#include <QSignalSpy>
#include <QTest>

using qx::core::ProfileTupple;
using qx::model::BackupProfileModel;
using qx::model::ProfileModel;
using qx::parser::ProfileParser;
using qx::test::domTree;
using qx::test::profileFields;
namespace model = qx::model;

namespace {

// Input for aWholeProfile, reused inside wrapper elements by theProfileIsFoundThreeWays. It
// carries two different host ids, host-a in login and host-b in mainHost, to show which one is
// kept. The third syncRule has neither type nor location, so that the defaults for both are
// exercised.
const char* const kProfile =
    "<profile version=\"3\">"
    "<profileinfo uid=\"u-1\" creationDate=\"20261217T202823\">"
    "<login name=\"Ann's\" hostPlatform=\"linux\" hostId=\"host-a\" isDefault=\"true\"/>"
    "<stats fileCount=\"12\" dataSize=\"1536\" lastBackupDate=\"20270101T010203\" lastMailerBackupDate=\"\" "
    "mailerType=\"\"/>"
    "<encryption doCrypt=\"true\" control=\"c1\" controlTest=\"c2\" recovery=\"my hint\" salt=\"s\"/>"
    "<online login=\"ann@example.org\" password=\"stored\" onlineBackupAuto=\"true\" providerID=\"2\" "
    "usedOnlineSpace=\"10\" totalOnlineSpace=\"100\" vault=\"true\" dropFolder=\"/drop\"/>"
    "</profileinfo>"
    "<options>"
    "<mainHost><property key=\"hostId\">host-b</property></mainHost>"
    "<gui language=\"FR\" version=\"1.1.00042\"/>"
    "<marketing><blacklist><campaign>c7</campaign></blacklist><tutorial show=\"false\"/></marketing>"
    "<engine isSetupDone=\"true\" doLiveSync=\"false\" doSyncInStart=\"true\" nbRevisionToKeep=\"4\"/>"
    "<syncRules>"
    "<syncRule type=\"FILE\" location=\"LOCAL\"><targets><target>/home/ann/</target></targets>"
    "<filters><filter type=\"MAX_SIZE\">42</filter></filters></syncRule>"
    "<syncRule type=\"FILE\" location=\"ONLINE\"><targets><target>/home/ann/docs/</target></targets>"
    "<filters><filter type=\"EXTENSION\">a,b</filter></filters></syncRule>"
    "<syncRule><targets/><filters/></syncRule>"
    "</syncRules>"
    "</options>"
    "</profile>";

// The document comes from the caller because the returned element belongs to its tree; each test
// keeps the document alive for as long as it uses the element.
QDomElement parse(QDomDocument& document, const QString& xml)
{
    // A typing slip in a test's XML must stop the run. Otherwise a null element would go on to the
    // parser, which reads nothing from it, and a test that expects untouched defaults would pass
    // for the wrong reason.
    if (!document.setContent(xml))
        qFatal("not XML: %s", qPrintable(xml));
    return document.documentElement();
}

// Gives the rules as the model itself writes them, not as they were read. The text can therefore
// differ from the input: kProfile has type before location and the filter "a,b", while the
// expected text in aWholeProfile has location first and "a,b,".
QString rulesOf(const BackupProfileModel& profile)
{
    QDomDocument document;
    return domTree(profile.getOptionModel()->serializeSyncRules(document));
}

// One text per list, so that a single QCOMPARE checks order, count and fields together. The six
// fields are joined by '|' and entries by a blank; a false flag shows as "-". A profile "one" at
// /media/k that is available and nothing else gives "one||/media/k|-|-|available". The damaged
// part is appended only when it is not empty.
QString tuples(const QList<ProfileTupple>& list)
{
    QStringList out;
    for (const ProfileTupple& t : list)
        out << QStringList{t.name,
                           t.recovery,
                           t.destination,
                           t.doCrypt ? "crypt" : "-",
                           t.isDefault ? "default" : "-",
                           t.available ? "available" : "-"}
                       .join('|') +
               (t.damaged.isEmpty() ? QString() : "|damaged=" + t.damaged);
    return out.join(' ');
}

} // namespace

// Each test starts with models or lists of its own, hands XML to a static reader of ProfileParser
// and compares what arrived with an exact text. Readers that take an element get it through
// parse(), those that take text get the string itself, so malformed text is tried on the latter.
// Values are often set before the call, because both what a reader overwrites and what it leaves
// alone are part of its contract.
class ProfileParserTest : public QObject {
    Q_OBJECT

  private slots:
    // QTest runs init before each test function, so nothing one test leaves in the fake engine
    // reaches the next.
    void init() { qx::fake::reset(); }

    void aWholeProfile();
    void theProfileIsFoundThreeWays();
    void withoutOnline();
    void replaceRulesBothWays();
    void guiMissingAndWithoutVersion();
    void profileNames();
    void profileListExt();
    void desktopList();
    void fragments();
    void summaries();
};

void ProfileParserTest::aWholeProfile()
{
    QDomDocument document;
    BackupProfileModel profile;
    // The spy counts from its construction on, so it has to exist before load.
    QSignalSpy space(&profile, &BackupProfileModel::signal_updateOnlineSpace);
    // In the expected fields below, creationDate has become a real date, shown as
    // 2026-12-17T20:28:23, while lastBackupDate is still the text that was sent. The platform
    // "linux" shows as 2.
    ProfileParser::load(parse(document, kProfile), profile, false);
    // The host id of mainHost/property wins over that of login.
    QCOMPARE(profileFields(profile),
             QString("u-1|2026-12-17T20:28:23|Ann's|2|host-b|default|12|1536|20270101T010203|"
                     "crypt|c1|c2|my hint|ann@example.org|stored|2|10|100|auto|vault|online|"
                     "/drop|1.1.00042|FR"));
    // Used space 10 and total space 100 are two attributes, yet loading them announces the online
    // space once.
    QCOMPARE(space.count(), 1);
    const auto options = profile.getOptionModel();
    // The flags come from isSetupDone, doLiveSync and doSyncInStart of the engine element. Just
    // doLiveSync is false, so mixing it up with either of the others fails here.
    QVERIFY(options->isSetupDone());
    QVERIFY(!options->isLiveBackup());
    QVERIFY(options->isAutoStartBackup());
    QCOMPARE(options->getNbRevisionsToKeep(), 4u);
    QVERIFY(!options->getShowTutorial());
    // The campaign ids listed under marketing/blacklist are the excluded ones.
    QVERIFY(options->isCampaignMarketingExcluded("c7"));
    // Missing type and location read as FILE and LOCAL: a second local file
    // rule, which the options refuse.
    QCOMPARE(
        rulesOf(profile),
        QString("<syncRules>"
                "<syncRule location=\"LOCAL\" type=\"FILE\"><targets><target>/home/ann/</target></targets>"
                "<filters><filter type=\"MAX_SIZE\">42</filter></filters></syncRule>"
                "<syncRule location=\"ONLINE\" type=\"FILE\"><targets><target>/home/ann/docs/</target>"
                "</targets><filters><filter type=\"EXTENSION\">a,b,</filter></filters></syncRule>"
                "</syncRules>"));
}

// The profile element may be the root, a child of the root or a grandchild; the same values have
// to come out each time. One level further down it is no longer found.
void ProfileParserTest::theProfileIsFoundThreeWays()
{
    // The bare form comes first because its reading is the measure for the two wrapped ones.
    const QString forms[] = {QString(kProfile), "<answer>" + QString(kProfile) + "</answer>",
                             "<engine><answer>" + QString(kProfile) + "</answer></engine>"};
    QString first;
    for (const QString& form : forms) {
        // A new document and model for each form: values left from an earlier pass would make a
        // failed read look like a good one.
        QDomDocument document;
        BackupProfileModel profile;
        ProfileParser::load(parse(document, form), profile, false);
        const QString read = profileFields(profile) + rulesOf(profile);
        // The first pass stores its own reading and so compares it with itself; the second and
        // third are the real comparisons.
        if (first.isEmpty())
            first = read;
        QCOMPARE(read, first);
    }
    // Three readings that all found nothing would be equal too. The name from the document proves
    // that something was read.
    QVERIFY(first.contains("Ann's"));

    // Deeper than that, or nothing: nothing is read.
    for (const QString& form : {"<a><b><c>" + QString(kProfile) + "</c></b></a>", QString("<none/>")}) {
        QDomDocument document;
        BackupProfileModel profile;
        ProfileParser::load(parse(document, form), profile, false);
        // A newly built model serves as the expectation, so the test need not know the default
        // values.
        QCOMPARE(profileFields(profile), profileFields(BackupProfileModel()));
    }
    BackupProfileModel profile;
    // A null element is accepted even with replace set, and the fields stay those of a new model.
    ProfileParser::load(QDomElement(), profile, true);
    QCOMPARE(profileFields(profile), profileFields(BackupProfileModel()));
}

// A document without an online element switches the automatic online backup off but leaves the
// login, the password and the use of the account as they were.
void ProfileParserTest::withoutOnline()
{
    BackupProfileModel profile;
    // These values differ from what a missing element could produce, so a reader that cleared them
    // would be noticed.
    profile.setOnlineLogin("kept@example.org");
    profile.setOnlinePwd("kept");
    profile.setAutoOnlineBackup(true);
    profile.setUseOnlineAccount(true);
    // Confirms that the flag was on before load, so that the false further down can be put down to
    // the reader.
    QVERIFY(profile.isAutoOnlineBackup());
    QDomDocument document;
    ProfileParser::load(parse(document,
                              "<profile><profileinfo uid=\"x\"><login name=\"p\" hostPlatform=\"MAC\"/>"
                              "</profileinfo></profile>"),
                        profile, false);
    QVERIFY(!profile.isAutoOnlineBackup());
    QCOMPARE(profile.getOnlineLogin(), QString("kept@example.org"));
    QCOMPARE(profile.getOnlinePwd(), QString("kept"));
    QVERIFY(profile.getUseOnlineAccount());
    // An unknown platform text leaves the platform as it was; missing
    // attributes read empty or false.
    QCOMPARE(profile.getPlatform(), ProfileModel::PLATFORM_WIN32);
    QVERIFY(!profile.getCreationDate().isValid());
    QCOMPARE(profile.getHostId(), QString());
    QVERIFY(!profile.isDefaultProfile());
}

// The last argument of load decides what happens to rules already held: false adds to them, true
// drops them first. The same document, with one local file rule, is read both ways into a model
// that holds an online and a local file rule.
void ProfileParserTest::replaceRulesBothWays()
{
    const QString withRule =
        "<profile><options><syncRules><syncRule type=\"FILE\" location=\"LOCAL\">"
        "<targets><target>/new/</target></targets></syncRule></syncRules></options></profile>";
    for (bool replace : {false, true}) {
        BackupProfileModel profile;
        const auto options = profile.getOptionModel();
        options->addSyncRule(
            QSharedPointer<model::SyncRule>(new model::SyncRule(model::ONLINE, model::FILE)));
        // Kept in a variable so that the check after load can compare pointers: it shows that the
        // very same rule is still held, not an equal one built anew.
        const auto oldLocal = QSharedPointer<model::SyncRule>(new model::SyncRule(model::LOCAL, model::FILE));
        options->addSyncRule(oldLocal);
        QDomDocument document;
        ProfileParser::load(parse(document, withRule), profile, replace);
        if (replace) {
            // The online rule is gone as well, although the document names just a local one.
            // Replacing empties the whole set and does not merely swap the rules that match.
            QCOMPARE(rulesOf(profile),
                     QString("<syncRules><syncRule location=\"LOCAL\" type=\"FILE\"><targets>"
                             "<target>/new/</target></targets><filters/></syncRule></syncRules>"));
            // No rule is current after a replace, so a caller of getCurrentSyncRule has to expect
            // a null pointer then.
            QVERIFY(options->getCurrentSyncRule().isNull());
        } else {
            // Added to those held; the local one already held stays.
            QVERIFY(options->getSyncRule(model::FILE, model::LOCAL) == oldLocal);
            QVERIFY(options->existSyncRule(model::FILE, model::ONLINE));
            // The rule from the document is dropped, target included: the options hold one rule
            // for a given type and location, and here the earlier one wins.
            QVERIFY(!rulesOf(profile).contains("/new/"));
        }
    }

    // Without syncRules the rules are not touched, even when replacing.
    BackupProfileModel profile;
    profile.getOptionModel()->addSyncRule(
        QSharedPointer<model::SyncRule>(new model::SyncRule(model::ONLINE, model::FILE)));
    QDomDocument document;
    // The clearing hangs on the syncRules element and not on the replace flag alone. An empty
    // options element therefore leaves the online rule in place.
    ProfileParser::load(parse(document, "<profile><options/></profile>"), profile, true);
    QVERIFY(profile.getOptionModel()->existSyncRule(model::FILE, model::ONLINE));
}

// Version and language live in the gui element. The first model is loaded twice, to show that a
// later document without gui takes back what an earlier one set.
void ProfileParserTest::guiMissingAndWithoutVersion()
{
    BackupProfileModel profile;
    QDomDocument first;
    ProfileParser::load(
        parse(first, "<profile><options><gui language=\"DE\" version=\"9\"/></options></profile>"), profile,
        false);
    // Checked between the two loads, so that the defaults seen afterwards are known to have
    // replaced real values, "9" and "DE".
    QCOMPARE(profile.getVersionNumber(), QString("9"));
    QCOMPARE(profile.getProfileLanguageBackup(), QString("DE"));

    // No gui: the options keep no gui element, so the defaults answer.
    QDomDocument second;
    ProfileParser::load(parse(second, "<profile><options/></profile>"), profile, false);
    QCOMPARE(profile.getVersionNumber(), QString("2.7.00000"));
    QCOMPARE(profile.getProfileLanguageBackup(), QString());

    // A gui without version gives the default version.
    BackupProfileModel other;
    QDomDocument third;
    ProfileParser::load(parse(third, "<profile><options><gui language=\"IT\"/></options></profile>"), other,
                        false);
    // The language is still taken when the version is missing; the default fills in just the
    // absent one.
    QCOMPARE(other.getVersionNumber(), QString("2.7.00000"));
    QCOMPARE(other.getProfileLanguageBackup(), QString("IT"));
}

// loadList takes text and appends the content of each name element under a profiles root. Other
// elements are passed over, but an empty name still counts and adds an empty string.
void ProfileParserTest::profileNames()
{
    // Starting with an entry shows that the reader appends and does not clear the list.
    QStringList names{"kept"};
    ProfileParser::loadList("<profiles><name>a</name><other>x</other><name>b c</name><name/></profiles>",
                            names);
    QCOMPARE(names, QStringList({"kept", "a", "b c", ""}));
    ProfileParser::loadList("<profiles/>", names);
    // The text breaks off after a complete name, and even that name is not added: nothing is taken
    // from a text that does not parse as a whole. The next call shows that the root has to be
    // profiles.
    ProfileParser::loadList("<profiles><name>a</name>", names);
    ProfileParser::loadList("<names><name>a</name></names>", names);
    QCOMPARE(names.size(), 4);
}

// loadDefaultProfileList reads attributes of profile elements and, like loadList, appends.
void ProfileParserTest::profileListExt()
{
    QList<ProfileTupple> list;
    ProfileParser::loadDefaultProfileList("<profiles/>", list);
    QVERIFY(list.isEmpty());
    // Five profiles go in and three come out: the one without a name and the one named "N/A" are
    // left out.
    ProfileParser::loadDefaultProfileList(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<profiles>\n"
        "  <profile name=\"home\" recovery=\"pet\" isDefault=\"true\" doCrypt=\"false\"/>\n"
        "  <profile recovery=\"nameless\"/>\n"
        "  <profile name=\"N/A\"/>\n"
        "  <profile name=\"vault\" doCrypt=\"true\" isDefault=\"TRUE\"/>\n"
        "  <profile name=\"hurt\" isDefault=\"false\" doCrypt=\"false\" recovery=\"\" damaged=\"settings\"/>\n"
        "</profiles>",
        list);
    // The "TRUE" of vault does not make it the default, since letter case counts. All three
    // entries are available although no attribute says so; compare desktopList, where availability
    // has to be stated.
    QCOMPARE(tuples(list), QString("home|pet||-|default|available vault|||crypt|-|available "
                                   "hurt|||-|-|available|damaged=settings"));
    // Text that cannot be parsed leaves the earlier entries alone.
    ProfileParser::loadDefaultProfileList("not xml", list);
    QCOMPARE(list.size(), 3);
}

// In this list the profile's name is the text of a name element, and the other values are its
// attributes.
void ProfileParserTest::desktopList()
{
    QDomDocument document;
    const QDomElement answer =
        parse(document, "<event type=\"scan_device_end\"><profiles>"
                        "<name destination=\"/media/k\" available=\"true\" isDefault=\"false\">one</name>"
                        "<group><name isDefault=\"true\">nested</name></group>"
                        "<name destination=\"/x\" available=\"true\"></name>"
                        "</profiles></event>");
    QList<ProfileTupple> list;
    ProfileParser::loadListDesktop(answer, list);
    // The name inside group is found too, so depth below profiles does not matter. Without an
    // available attribute it counts as not available. The entry at /x has no text and is skipped.
    QCOMPARE(tuples(list), QString("one||/media/k|-|-|available nested|||-|default|-"));
}

// loadListPIM accepts several profile elements side by side, which would not be a well-formed
// document on their own. The element named other yields no entry.
void ProfileParserTest::fragments()
{
    QList<QSharedPointer<ProfileModel>> list;
    ProfileParser::loadListPIM("<profile><name>a</name><language>3</language><hint>h</hint></profile>"
                               "<profile><language>x</language></profile><other/>",
                               list);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list[0]->getProfileName(), QString("a"));
    QCOMPARE(list[0]->getProfileLanguage(), 3ul);
    QCOMPARE(list[0]->getProfileHint(), QString("h"));
    QCOMPARE(list[1]->getProfileName(), QString());
    // The language "x" is not a number and reads as 0; the profile is kept all the same.
    QCOMPARE(list[1]->getProfileLanguage(), 0ul);
    // Nothing in the text says so: profiles read this way count as available.
    QVERIFY(list[1]->isAvailable());
    // An unclosed profile adds no half-read entry, so the size stays 2.
    ProfileParser::loadListPIM("<profile>", list);
    QCOMPARE(list.size(), 2);
}

// parseSummary updates a model from an event. Count and size are each written only if the event
// has them, while a date means that a new backup time is set and both of the others are emptied.
void ProfileParserTest::summaries()
{
    const QSharedPointer<BackupProfileModel> profile(new BackupProfileModel);
    // Starting values, so that a field the event does not mention can be seen to survive: the
    // first event changes 5 to 7 and leaves 500.
    profile->setNumberOfFile("5");
    profile->setSize("500");
    QDomDocument document;
    ProfileParser::parseSummary(parse(document, "<event><fileCount>7</fileCount></event>"), profile);
    QCOMPARE(profile->getNumberOfFile(), QString("7"));
    QCOMPARE(profile->getRawSize(), 500ull);
    ProfileParser::parseSummary(
        parse(document, "<event><dataSize>2048</dataSize><fileCount>8</fileCount></event>"), profile);
    QCOMPARE(profile->getNumberOfFile(), QString("8"));
    QCOMPARE(profile->getRawSize(), 2048ull);
    // A date sets the date and clears count and size, whatever else is there.
    ProfileParser::parseSummary(
        parse(document, "<event><fileCount>9</fileCount><date>20270102T030405</date></event>"), profile);
    QCOMPARE(profile->getLastBackupDate(), QString("20270102T030405"));
    // The event did carry a fileCount of 9, but the date takes precedence and the count ends up
    // empty.
    QCOMPARE(profile->getNumberOfFile(), QString());
    QCOMPARE(profile->getSize(), QString());
    // The profile document writes the backup profile's own values, and
    // leaves out the counts it no longer knows (the engine refuses empty ones).
    QVERIFY(domTree(profile->toString()).contains("<stats lastBackupDate=\"20270102T030405\""));
    // A null element and a null model are both accepted and do nothing; the date checked below is
    // still that of the earlier event.
    ProfileParser::parseSummary(QDomElement(), profile);
    ProfileParser::parseSummary(parse(document, "<event><date>x</date></event>"),
                                QSharedPointer<ProfileModel>());
    QCOMPARE(profile->getLastBackupDate(), QString("20270102T030405"));
}

// Q_OBJECT is used in a class defined in a .cpp file, so the moc output has to be included here,
// after the class.
QX_TEST_CLASS(ProfileParserTest)
#include "ProfileParserTest.moc"
