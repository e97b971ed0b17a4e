// Profiles: platform words and numbers, display sizes, the profile document
// written and read back, the online account of an engine answer, copies,
// the data path of a name, and the login choice. The fake engine answers a
// key's text as "T(key)".
#include "support/QxTest.h"

#include "fakeengine/FakeEngine.h"
#include "model/BackupProfileModel.h"
#include "model/LoginProfileModel.h"
#include "model/ModelLazyFactory.h"
#include "parser/ProfileParser.h"
#include "support/DomTree.h"
#include "support/ProfileFields.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using qx::model::BackupProfileModel;
using qx::model::LoginProfileModel;
using qx::model::ProfileModel;
using qx::test::domTree;
namespace model = qx::model;

namespace {

// Malformed text ends the whole program, since it would be a mistake in the test and not a result.
// The caller supplies the document and keeps it while using the element.
QDomElement parse(QDomDocument& document, const QString& xml)
{
    if (!document.setContent(xml))
        qFatal("not XML: %s", qPrintable(xml));
    return document.documentElement();
}

// The element at the path below the root of the text; its document lives
// as long as the test program.
QDomElement child(const QString& xml, const QString& path)
{
    // Static, so that a caller can hold the returned element without having a document of its own.
    static QList<QDomDocument> documents;
    documents.append(QDomDocument());
    QDomElement element = parse(documents.last(), xml);
    // A missing step yields a null element, and looking below a null element yields null again.
    // Callers can therefore test the result with isNull() for an absent path.
    for (const QString& name : path.split('/', Qt::SkipEmptyParts))
        element = element.firstChildElement(name);
    return element;
}

// The profile's fields and its rules as written.
QString fieldsOf(const BackupProfileModel& p)
{
    // Needed just to create the nodes of the serialized rules; the text built from them is what is
    // returned.
    QDomDocument document;
    return qx::test::profileFields(p) + "|" + domTree(p.getOptionModel()->serializeSyncRules(document));
}

// Gives the online file rule as text, or "none" without one, so that a test can search its targets
// and filters.
QString onlineRuleOf(const BackupProfileModel& profile)
{
    const QSharedPointer<model::SyncRule> rule =
        profile.getOptionModel()->getSyncRule(model::FILE, model::ONLINE);
    return rule ? domTree(rule->toXML()) : QString("none");
}

} // namespace

class ProfileModelTest : public QObject {
    Q_OBJECT

  private slots:
    // Engine answers, errors and recorded calls live in the fake for the whole process. Resetting
    // them per row keeps a pending error from spoiling the next test.
    void init() { qx::fake::reset(); }

    void aNewProfile();
    void platforms_data();
    void platforms();
    void sizes_data();
    void sizes();
    void documentReadsBackToTheSameFields();
    void onlineOnlyWithALogin();
    void onlineInfoOfAnAnswer();
    void onlineSpaceSignal();
    void copiesAreIndependent();
    void backupDataPath_data();
    void backupDataPath();
    void equality();
    void defaultProfileName();
    void loginChoice();
};

void ProfileModelTest::aNewProfile()
{
    // Made without any setter, so these are the constructor's values. A profile starts as a
    // Windows one, even on another system.
    ProfileModel plain;
    QCOMPARE(plain.getPlatform(), ProfileModel::PLATFORM_WIN32);
    QVERIFY(plain.isAvailable());
    QVERIFY(!plain.isDefaultProfile());
    QVERIFY(!plain.getCreationDate().isValid());
    QCOMPARE(plain.getProfileLanguage(), 0ul);
    BackupProfileModel profile;
    QVERIFY(profile.getOptionModel());
    QVERIFY(!profile.isOnlineLogged());
    QVERIFY(!profile.isAutoOnlineBackup());
    QVERIFY(!profile.hasTargetsIncluded());
    // A plain profile has nowhere to keep a campaign exclusion.
    plain.addCampaignMarketingExclusion("c1");
}

void ProfileModelTest::platforms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("osType");
    // The enum and the system number count differently: mac is 0 and 2, win32 is 1 and 3, linux is
    // 2 and 1. One can't be cast to the other.
    QTest::newRow("mac") << "mac" << 0 << "mac" << 2;
    QTest::newRow("win32") << "win32" << 1 << "win32" << 3;
    QTest::newRow("linux") << "linux" << 2 << "linux" << 1;
    // Any other text leaves the platform as it was (here "linux").
    QTest::newRow("MAC") << "MAC" << 2 << "linux" << 1;
    QTest::newRow("empty") << "" << 2 << "linux" << 1;
}

void ProfileModelTest::platforms()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QFETCH(QString, written);
    QFETCH(int, osType);
    BackupProfileModel profile;
    profile.setPlatform(ProfileModel::PLATFORM_LINUX);
    profile.setPlatform(text);
    QCOMPARE(int(profile.getPlatform()), value);
    QCOMPARE(profile.getOsInfoPlatform(), osType);
    // Read from the written document, so the row checks the word that is stored and not just the
    // getter.
    const QDomElement login = child(profile.toString(), "profileinfo/login");
    QCOMPARE(login.attribute("hostPlatform"), written);

    // A value outside 0 to 2 is written "win32", read back as 1, and has no
    // system number.
    profile.setPlatform(static_cast<ProfileModel::platform_t>(5));
    QCOMPARE(profile.getOsInfoPlatform(), 0);
    QCOMPARE(child(profile.toString(), "profileinfo/login").attribute("hostPlatform"), QString("win32"));
    BackupProfileModel read;
    QDomDocument document;
    qx::parser::ProfileParser::load(parse(document, profile.toString()), read, false);
    QCOMPARE(read.getPlatform(), ProfileModel::PLATFORM_WIN32);
}

void ProfileModelTest::sizes_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qulonglong>("raw");
    QTest::newRow("empty") << ""
                           << "" << 0ull;
    QTest::newRow("bytes") << "512"
                           << "512 T(QT_BACKUP_BCKP_G_B)" << 512ull;
    // 1536 / 1024 = 1.5: the units go in steps of 1024 and the number is shown with one decimal.
    QTest::newRow("kilobytes") << "1536"
                               << "1.5 T(QT_BACKUP_BCKP_G_KB)" << 1536ull;
    // 1048576 is 1024 * 1024, exactly where megabytes begin; the boundary value already takes the
    // larger unit.
    QTest::newRow("megabytes") << "1048576"
                               << "1.0 T(QT_BACKUP_BCKP_G_MB)" << 1048576ull;
    // 6442450944 / 1024^3 = 6.0. The value doesn't fit in 32 bits, so the row also shows that the
    // raw size is kept in 64.
    QTest::newRow("gigabytes over 4 GiB") << "6442450944"
                                          << "6.0 T(QT_BACKUP_BCKP_G_GB)" << 6442450944ull;
    // Text that isn't a number is shown as it came, with the byte unit, while its raw size is 0.
    QTest::newRow("no number") << "12a"
                               << "12a T(QT_BACKUP_BCKP_G_B)" << 0ull;
    // The raw size is unsigned, so a negative text counts as no number there.
    QTest::newRow("negative") << "-5"
                              << "-5 T(QT_BACKUP_BCKP_G_B)" << 0ull;
}

// The setter takes a plain number of bytes as text, but getSize() returns the text for display.
// Code that calculates has to use getRawSize().
void ProfileModelTest::sizes()
{
    QFETCH(QString, size);
    QFETCH(QString, shown);
    QFETCH(qulonglong, raw);
    ProfileModel profile;
    profile.setSize(size);
    QCOMPARE(profile.getSize(), shown);
    QCOMPARE(profile.getRawSize(), quint64(raw));
}

// Fills the profile, writes it, reads it into a fresh one and compares the two as text. A field
// lost or altered on the way shows as a difference in that text.
void ProfileModelTest::documentReadsBackToTheSameFields()
{
    BackupProfileModel profile;
    profile.setUid("a1b2");
    profile.setCreationDate(QDateTime(QDate(2026, 12, 17), QTime(20, 28, 23)));
    // The ampersand, angle brackets and quotes have to be escaped in the XML, and the accented
    // letter has to survive the encoding.
    profile.setProfileName(QString::fromUtf8("Ann & Bob <home> \"é\""));
    profile.setPlatform(ProfileModel::PLATFORM_MAC);
    profile.setHostId("host-1");
    profile.setDefaultProfile(true);
    profile.setNumberOfFile("12");
    profile.setSize("4096");
    profile.setLastBackupDate("20270101T010203");
    profile.setEncrypted(true);
    profile.setControl("ctl");
    profile.setControlTest("ctl-test");
    profile.setProfileHint("hint");
    profile.setOnlineLogin("ann@example.org");
    profile.setOnlinePwd("as-the-engine-wrote-it");
    profile.setProviderID("2");
    profile.setUsedOnlineSpace("5");
    profile.setTotalOnlineSpace("6442450944");
    profile.setAutoOnlineBackup(true);
    profile.setBackupVaultOnline(true);
    profile.setOnlineDropFolder("/drop");
    profile.setUseOnlineAccount(true);
    // The constructor takes the location first and the type second; getSyncRule() takes them the
    // other way round.
    const QSharedPointer<model::SyncRule> rule(new model::SyncRule(model::LOCAL, model::FILE));
    rule->setPhotosSelected(true);
    rule->setSizeFilter(true, "100");
    profile.getOptionModel()->addSyncRule(rule);

    // The text is an indented fragment without an XML declaration, with <profile> as its root.
    const QString text = profile.toString();
    QVERIFY(!text.startsWith("<?xml"));
    QVERIFY(text.startsWith("<profile>\n  <profileinfo "));
    QCOMPARE(child(text, "profileinfo").attribute("creationDate"), QString("20261217T202823"));
    // Collects the tag names in document order, so that a moved, extra or missing block below
    // profileinfo is noticed.
    QStringList order;
    for (QDomElement e = child(text, "profileinfo").firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        order << e.tagName();
    QCOMPARE(order, QStringList({"login", "stats", "encryption", "online"}));
    // The second argument is returned when the attribute is missing. Getting an empty text and not
    // "absent" shows that the attribute is written without a value.
    QCOMPARE(child(text, "profileinfo/stats").attribute("mailerType", "absent"), QString());

    BackupProfileModel read;
    QDomDocument document;
    qx::parser::ProfileParser::load(parse(document, text), read, true);
    QCOMPARE(fieldsOf(read), fieldsOf(profile));
    // Looks at the one choice made on the rule directly, besides the comparison of the rules as
    // text.
    QVERIFY(read.getOptionModel()->getSyncRule(model::FILE, model::LOCAL)->isPhotosSelected());
}

void ProfileModelTest::onlineOnlyWithALogin()
{
    // The setters accept online values without a login, but the profile doesn't act on them: no
    // online block is written and the automatic backup reads as off.
    BackupProfileModel profile;
    profile.setOnlinePwd("x");
    profile.setUsedOnlineSpace("1");
    profile.setTotalOnlineSpace("2");
    profile.setAutoOnlineBackup(true);
    QVERIFY(child(profile.toString(), "profileinfo/online").isNull());
    QVERIFY(!profile.isOnlineLogged());
    QVERIFY(!profile.isAutoOnlineBackup());
    // The login alone brings the earlier values into force. The automatic backup set before it now
    // reads as on, without being set again.
    profile.setOnlineLogin("ann");
    QVERIFY(profile.isOnlineLogged());
    QVERIFY(profile.isAutoOnlineBackup());
    // No provider known: none written (the engine refuses an empty number).
    QCOMPARE(domTree(child(profile.toString(), "profileinfo/online")),
             QString("<online dropFolder=\"\" login=\"ann\" onlineBackupAuto=\"true\" password=\"x\" "
                     "totalOnlineSpace=\"2\" usedOnlineSpace=\"1\" vault=\"false\"/>"));
    profile.setProviderID("3");
    // Once a provider is set, its attribute joins the block.
    QCOMPARE(child(profile.toString(), "profileinfo/online").attribute("providerID"), QString("3"));
}

void ProfileModelTest::onlineInfoOfAnAnswer()
{
    // %1 becomes the target folder and %2 the maximum age, so a test can tell which of several
    // rules was kept.
    const QString onlineRule = "<syncRule type=\"FILE\" location=\"ONLINE\"><targets><target>/%1/</target>"
                               "</targets><filters><filter type=\"MAX_AGE\">%2</filter></filters></syncRule>";
    // The online block as the element's own child.
    {
        BackupProfileModel profile;
        // Watches that reading an answer stores the space figures without announcing them; the
        // count stays 0 although a total is given.
        QSignalSpy space(&profile, &BackupProfileModel::signal_updateOnlineSpace);
        QDomDocument document;
        profile.setOnlineInfo(
            parse(document, "<event><online login=\"a\" password=\"p\" providerID=\"1\" "
                            "totalOnlineSpace=\"9\" vault=\"true\" onlineBackupAuto=\"TRUE\"/>" +
                                onlineRule.arg("one", "1") + "</event>"));
        // The seven fields are login, password, provider, used space, total space, automatic
        // backup and vault. "TRUE" in capitals isn't taken as true, hence the "-", and the used
        // space missing from the answer reads as 0.
        QCOMPARE(fieldsOf(profile).section('|', 13, 19), QString("a|p|1|0|9|-|vault"));
        // In this form the profile isn't marked as using an online account, unlike in the two
        // blocks that follow.
        QVERIFY(!profile.getUseOnlineAccount());
        QCOMPARE(space.count(), 0);
        QVERIFY(onlineRuleOf(profile).contains("<target>/one/</target>"));
    }
    // Along profile/profileinfo/online, with two online rules (the second
    // stays) and rules of other kinds left alone.
    {
        BackupProfileModel profile;
        // Kept in a variable so that the end of the block can check for the very same object, and
        // not just for an equal rule.
        const QSharedPointer<model::SyncRule> local(new model::SyncRule(model::LOCAL, model::FILE));
        profile.getOptionModel()->addSyncRule(local);
        // An online file rule already present, which the ones in the answer have to replace.
        profile.getOptionModel()->addSyncRule(
            QSharedPointer<model::SyncRule>(new model::SyncRule(model::ONLINE, model::FILE)));
        QDomDocument document;
        profile.setOnlineInfo(
            parse(document,
                  "<event><profile><profileinfo><online login=\"b\" onlineBackupAuto=\"true\"/></profileinfo>"
                  "<options><syncRules>" +
                      onlineRule.arg("first", "1") +
                      "<syncRule type=\"FILE\" location=\"LOCAL\"><targets><target>/x/</target></targets>"
                      "</syncRule><syncRule type=\"MAILER\" location=\"ONLINE\"/>" +
                      onlineRule.arg("second", "2") + "</syncRules></options></profile></event>"));
        // Attributes the answer leaves out read as empty text for the password and provider, and
        // as 0 for both space figures.
        QCOMPARE(fieldsOf(profile).section('|', 13, 19), QString("b|||0|0|auto|-"));
        QVERIFY(profile.getUseOnlineAccount());
        QVERIFY(onlineRuleOf(profile).contains("<target>/second/</target>"));
        QVERIFY(onlineRuleOf(profile).contains("<filter type=\"MAX_AGE\">2</filter>"));
        // The answer also holds a local file rule and an online mailer rule. The first hasn't
        // replaced the profile's own, and the second hasn't been added.
        QVERIFY(profile.getOptionModel()->getSyncRule(model::FILE, model::LOCAL) == local);
        QVERIFY(!profile.getOptionModel()->existSyncRule(model::MAILER, model::ONLINE));
    }
    // Neither form: only marked as using an online account.
    {
        BackupProfileModel profile;
        profile.setOnlineLogin("kept");
        QDomDocument document;
        profile.setOnlineInfo(parse(document, "<event><profile><profileinfo/></profile></event>"));
        QVERIFY(profile.getUseOnlineAccount());
        // With no online block in the answer, the login already known stays, and no rule is made
        // up.
        QCOMPARE(profile.getOnlineLogin(), QString("kept"));
        QCOMPARE(onlineRuleOf(profile), QString("none"));
        // Cleared first, so that the check after the null element means something: such an element
        // changes nothing, not even this mark.
        profile.setUseOnlineAccount(false);
        profile.setOnlineInfo(QDomElement());
        QVERIFY(!profile.getUseOnlineAccount());
    }
}

// Setting the used space is silent; setting the total announces, even with an unchanged value. A
// caller that wants both figures shown has to set the used space before the total.
void ProfileModelTest::onlineSpaceSignal()
{
    BackupProfileModel profile;
    QSignalSpy space(&profile, &BackupProfileModel::signal_updateOnlineSpace);
    profile.setUsedOnlineSpace("1");
    QCOMPARE(space.count(), 0);
    profile.setTotalOnlineSpace("2");
    profile.setTotalOnlineSpace("2");
    QCOMPARE(space.count(), 2);
}

void ProfileModelTest::copiesAreIndependent()
{
    BackupProfileModel source;
    source.setProfileName("p");
    source.setOnlineLogin("ann");
    source.setSize("10");
    // The test keeps its own pointer to the source's rule, so it can see whether a change made
    // through a copy reaches it.
    const QSharedPointer<model::SyncRule> rule(new model::SyncRule(model::LOCAL, model::FILE));
    rule->setDocSelected(true);
    source.getOptionModel()->addSyncRule(rule);
    source.getOptionModel()->selectSyncRuleLocation(model::LOCAL);

    BackupProfileModel copy(source);
    QCOMPARE(fieldsOf(copy), fieldsOf(source));
    // The copy needs an options object of its own. With a shared one, the edits below would change
    // the source as well.
    QVERIFY(copy.getOptionModel() != source.getOptionModel());
    // A choice on the copy's current rule lands in the copy's listed rule only.
    copy.getOptionModel()->selectSyncRuleLocation(model::LOCAL);
    // On the copy, documents go off and music goes on. The source's rule has to keep the opposite:
    // documents on, music off.
    copy.getOptionModel()->selectDocumentFiles(false);
    copy.getOptionModel()->selectMusiqueFiles(true);
    QVERIFY(rule->isDocSelected());
    QVERIFY(!rule->isMusicSelected());
    QVERIFY(copy.getOptionModel()->getSyncRule(model::FILE, model::LOCAL)->isMusicSelected());
    // Emptying the copy's list must leave the rule in the source's list.
    copy.getOptionModel()->removeAllSyncRules();
    QVERIFY(source.getOptionModel()->existSyncRule(model::FILE, model::LOCAL));

    // Assignment is checked apart from the copy constructor, as each has to duplicate the options
    // itself.
    BackupProfileModel assigned;
    assigned = source;
    QCOMPARE(fieldsOf(assigned), fieldsOf(source));
    // If the options were shared, this call would switch off the documents in the source's current
    // rule.
    assigned.getOptionModel()->selectDocumentFiles(false);
    QVERIFY(rule->isDocSelected());

    // The base class is copied on its own here: a changed name stays in the copy, and the typed
    // password comes along.
    ProfileModel plain;
    plain.setProfileName("q");
    plain.setProfilePassword1("typed");
    ProfileModel plainCopy(plain);
    plainCopy.setProfileName("r");
    QCOMPARE(plain.getProfileName(), QString("q"));
    QCOMPARE(plainCopy.getProfilePassword1(), QString("typed"));
}

void ProfileModelTest::backupDataPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    // The name is joined to the destination with the system's own separator, so the expected paths
    // are built with it too.
    const QString sep = QDir::separator();
    QTest::newRow("a name") << "Ann's backup"
                            << "/media/key" + sep + "Ann's backup";
    // Two dots are refused as the whole name, not as a part of one.
    QTest::newRow("dots inside") << "a..b"
                                 << "/media/key" + sep + "a..b";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    // A name with a slash could lead out of the destination folder, so no path is returned. The
    // same goes for "." and "..", which name folders themselves.
    QTest::newRow("a slash") << "../etc"
                             << "";
    QTest::newRow("only a slash") << "/"
                                  << "";
    // Put together from pieces because a literal holding the NUL would end there and give just
    // "a".
    QTest::newRow("NUL inside") << QString("a") + QChar(0) + "b"
                                << "";
}

void ProfileModelTest::backupDataPath()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    ProfileModel profile;
    profile.setProfileDestination("/media/key");
    profile.setProfileName(name);
    QCOMPARE(profile.getBackupDataPath(), path);
}

void ProfileModelTest::equality()
{
    BackupProfileModel a;
    BackupProfileModel b;
    QVERIFY(a == b);
    // Fields outside the comparison.
    b.setUid("other");
    // The host belongs to the fields that may differ while two profiles still count as equal.
    b.setHostId("other");
    b.setProfileDestination("");
    b.setErrorMessage("x");
    QVERIFY(a == b);
    // All the setters in the list share this signature, which lets one loop run through them.
    // Writing out the type also selects the right function if a setter is overloaded.
    typedef void (ProfileModel::*Setter)(const QString&);
    for (Setter set : {Setter(&ProfileModel::setProfileName), Setter(&ProfileModel::setProfilePassword1),
                       Setter(&ProfileModel::setProfilePassword2), Setter(&ProfileModel::setProfileHint),
                       Setter(&ProfileModel::setProfileHintNew), Setter(&ProfileModel::setSize),
                       Setter(&ProfileModel::setLastBackupDate), Setter(&ProfileModel::setNumberOfFile),
                       Setter(&ProfileModel::setProfileDestination)}) {
        // A fresh pair for each setter, so that the changed field is the sole difference and can't
        // hide behind an earlier one.
        ProfileModel x;
        ProfileModel y;
        (y.*set)("changed");
        QVERIFY(!(x == y));
    }
    // The version and backup language of a backup profile are its options'.
    BackupProfileModel c;
    // Changes the version through the options, not through the profile, and the profiles differ at
    // once. Setting the profile's version number then makes them equal again, so both ways reach
    // the same value.
    c.getOptionModel()->setGuiOptions(child("<options><gui version=\"1\"/></options>", "gui"));
    QVERIFY(!(a == c));
    c.setVersionNumber(a.getVersionNumber());
    QVERIFY(a == c);
    // The backup language takes part in the comparison too, shown from a pair that was equal just
    // before.
    c.setProfileLanguageBackup("FR");
    QVERIFY(!(a == c));
}

void ProfileModelTest::defaultProfileName()
{
    using qx::fake::Answer;
    // The name is the computer's name, a hyphen and the user's name, both asked from the engine.
    qx::fake::setAnswer("qxBackup_GetComputerName", L"studio");
    qx::fake::setAnswer("qxBackup_GetLogonUserName", L"ann");
    QCOMPARE(ProfileModel::getDefaultProfileName(), QString("studio-ann"));

    // An error pending: both answers are error documents, which name
    // nothing, and the error stays for the poller.
    qx::fake::setError(qx::fake::Channel::Backup, L"1", L"FATAL", L"Cant get Events");
    // Neither error document's text may end up in the name, so just the hyphen remains.
    QCOMPARE(ProfileModel::getDefaultProfileName(), QString("-"));
    QVERIFY(
        QString::fromStdWString(qx::fake::errorText(qx::fake::Channel::Backup)).contains("Cant get Events"));
    // Reading the name must not clear the error, or whoever polls for errors later would miss it.
    QVERIFY(qx::fake::calls("qxBackup_ClearLastError").empty());

    // The computer's name fails (its error then refuses the user's name).
    qx::fake::reset();
    // The failing answer leaves an error pending, and the fake then refuses the next question. The
    // result is therefore "-" and not "-ann", although a user name is set.
    qx::fake::setAnswer("qxBackup_GetComputerName", Answer::error(L"0", L"ERROR", L"no name"));
    qx::fake::setAnswer("qxBackup_GetLogonUserName", L"ann");
    QCOMPARE(ProfileModel::getDefaultProfileName(), QString("-"));

    // Only the user's name fails.
    qx::fake::reset();
    // The computer's name is asked first and so is already in hand when the user's name fails; the
    // part before the hyphen stays.
    qx::fake::setAnswer("qxBackup_GetComputerName", L"studio");
    qx::fake::setAnswer("qxBackup_GetLogonUserName", Answer::error(L"0", L"ERROR", L"no user"));
    QCOMPARE(ProfileModel::getDefaultProfileName(), QString("studio-"));
}

void ProfileModelTest::loginChoice()
{
    // The factory keeps one login choice for the program, so two requests give the same object.
    const QSharedPointer<LoginProfileModel> shared = qx::model::ModelLazyFactory::getLoginProfileModel();
    QVERIFY(shared);
    QVERIFY(qx::model::ModelLazyFactory::getLoginProfileModel() == shared);

    LoginProfileModel login;
    QVERIFY(login.getProfile().isNull());
    QCOMPARE(login.getTypedPassword(), QString());
    // A weak pointer watches the first profile without keeping it alive.
    QWeakPointer<ProfileModel> first;
    {
        // The strong pointer ends with this block. After it the login choice is the one owner, so
        // the check that follows shows that it shares ownership.
        const QSharedPointer<ProfileModel> profile(new BackupProfileModel);
        first = profile;
        login.setProfile(profile);
    }
    QVERIFY(login.getProfile() == first.toStrongRef());
    // The profile is held through the base class, but its actual type is kept and can be recovered
    // by a cast.
    QVERIFY(login.getProfile().dynamicCast<BackupProfileModel>());
    login.setProfile(QSharedPointer<ProfileModel>(new ProfileModel));
    // Choosing another profile releases the previous one. As nothing else owned it, it is deleted
    // and the weak pointer is null.
    QVERIFY(first.isNull());
    login.setTypedPassword("typed");
    QCOMPARE(login.getTypedPassword(), QString("typed"));
}

QX_TEST_CLASS(ProfileModelTest)
#include "ProfileModelTest.moc"
