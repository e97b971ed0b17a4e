// The profile record and the profile file "qxOptions.xml": bytes as printed,
// values as read (defaults, trimming, malformed input), versions, copies and
// compare.

#include "app/Profile.h"
#include "app/PasswordManager.h"
#include "app/ProfileInfo.h"
#include "app/ProfileVersionMismatchException.h"
#include "encrypt/AES128CryptoAlgorithm.h"
#include "online/OnlineAccount.h"
#include "options/EmptyTargetfactory.h"
#include "options/Engine.h"
#include "options/FilterFactory.h"
#include "options/HostPropertiesFactory.h"
#include "options/IncludeExtensionFilter.h"
#include "options/Options.h"
#include "options/SyncRule.h"
#include "options/TargetCollection.h"
#include "support/ScopedMetaTag.h"
#include "tools/FileSystemTools.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <boost/regex.hpp>

#include <set>
#include <stdexcept>

using qx::app::Profile;
using qx::app::ProfileInfo;
using qx::tools::narrow;

namespace {

// Checks a profile record and its XML form from three sides: loaded from text, printed back to
// text, and compared with another profile. Tests start from newProfile, which builds a profile on
// plain factories; loadText feeds it a document and fileText prints it in the layout of the
// constants below, so a round trip can be compared as strings. Tests of a single record work on
// ProfileInfo directly and flatten it with summary. Several tests compare the pointers to a
// profile's information and options, because a load that succeeds puts new objects in place and a
// load that throws must leave the old ones.
Profile newProfile(const std::wstring& name = L"Work",
                   const std::shared_ptr<qx::app::PasswordManager>& manager = nullptr,
                   const std::string& edition = "MORVANEONLINE")
{
    return Profile(std::make_shared<qx::options::EmptyTargetfactory>(),
                   std::make_shared<qx::options::FilterFactory>(), name,
                   std::make_shared<qx::options::HostPropertiesFactory>(L"disk-1"), manager, edition);
}

// As the profile store writes the file: declaration, root with the version.
std::string fileText(const Profile& profile)
{
    // The version comes from the profile, not from a constant, so a file loaded as version 2 is
    // printed as version 2. TinyXML's InsertEndChild stores a copy of the node it is given, so the
    // root has to be complete, with save already run, before it goes into the document. The
    // printer's default indent of four spaces is the one used in the expected texts.
    TiXmlDocument doc;
    doc.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement root("profile");
    root.SetAttribute("version", std::to_string(profile.getVersion()));
    profile.save(root);
    doc.InsertEndChild(root);
    TiXmlPrinter printer;
    doc.Accept(&printer);
    return printer.Str();
}

// With check false the profile also takes a version it does not support, though a version that is
// not a number still throws. Exceptions from load pass through to the caller, which the tests of
// refused files rely on.
void loadText(Profile& profile, const std::string& text, bool check = true)
{
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    // A fatal assertion needs a function returning void, and it leaves only this helper: the
    // calling test goes on with a profile that was not loaded.
    ASSERT_FALSE(doc.Error()) << text;
    profile.load(*doc.RootElement(), check);
}

// These strings are joined from one another when the program starts, in the order they are
// written. A piece must therefore stand above each file text that uses it, or the text would be
// built from a string not yet constructed.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

// The options of a new profile plus one empty FILE/LOCAL rule. A new profile has no rule of its
// own, so a test that builds this text through setters must add that rule.
const std::string kOptions =
    "    <options>\n"
    "        <mainHost>\n"
    "            <property key=\"systemDiskId\">disk-1</property>\n"
    "        </mainHost>\n"
    "        <gui warnBeforeDeletion=\"false\" autoCheckForUpdate=\"true\" language=\"\" "
    "version=\"\" />\n"
    "        <marketing>\n"
    "            <blacklist />\n"
    "            <tutorial show=\"true\" />\n"
    "        </marketing>\n"
    "        <engine isSetupDone=\"false\" doLiveSync=\"false\" doSyncInStart=\"true\" "
    "s3Mode=\"false\" nbRevisionToKeep=\"3\">\n"
    "            <uuid></uuid>\n"
    "            <fileverification enabled=\"false\" retry=\"0\" />\n"
    "        </engine>\n"
    "        <syncRules>\n"
    "            <syncRule type=\"FILE\" location=\"LOCAL\">\n"
    "                <targets />\n"
    "                <filters />\n"
    "            </syncRule>\n"
    "        </syncRules>\n"
    "    </options>\n";

// Opens "profile" and "profileinfo" without closing them; each file text adds its own "encryption"
// element, perhaps "online", and then the closing tags. The values are picked to strain the round
// trip: a name with a two-byte UTF-8 letter and an escaped ampersand, and a file count of 2^64 -
// 1, the largest an unsigned 64-bit number holds.
const std::string kInfoHead =
    "<profile version=\"1\">\n"
    "    <profileinfo uid=\"0123456789abcdef0123456789abcdef\" "
    "creationDate=\"20200102T030405\">\n"
    "        <login name=\"Caf\xc3\xa9 &amp; co\" hostPlatform=\"mac\" hostId=\"me@SERIAL\" "
    "isDefault=\"true\" />\n"
    "        <stats fileCount=\"18446744073709551615\" dataSize=\"12345\" "
    "lastBackupDate=\"20200105T000000\" lastMailerBackupDate=\"m-date\" mailerType=\"Mail\" />\n";

const std::string kPlainFile =
    kDeclaration + kInfoHead +
    "        <encryption doCrypt=\"false\" control=\"\" controlTest=\"\" recovery=\"\" />\n"
    "    </profileinfo>\n" +
    kOptions + "</profile>\n";

const std::string kControl = "028f20792aee0f8a3608e65c32a154438768c122eb688ffd4fe81bbc0c4b3450";
const std::string kControlTest =
    "97dbe0cb9fa53ecceba9ec5b1255f27f82b9457b68663ee04904bcfb0b0187809b0fee59ba16cbd998"
    "1d497d86fed0404d74e1018d70e19a8db412b9ed4405c6";

// Enciphered, but with neither salt nor iterations: printing must leave both attributes out rather
// than write them empty or as zero.
const std::string kDesignedEncipheredFile = kDeclaration + kInfoHead +
                                            "        <encryption doCrypt=\"true\" control=\"" + kControl +
                                            "\" controlTest=\"" + kControlTest +
                                            "\" recovery=\"my hint\" />\n"
                                            "    </profileinfo>\n" +
                                            kOptions + "</profile>\n";

// The same control values with salt and iterations present, and an empty recovery hint, which must
// still be printed as an attribute.
const std::string kSaltedEncipheredFile = kDeclaration + kInfoHead +
                                          "        <encryption doCrypt=\"true\" control=\"" + kControl +
                                          "\" controlTest=\"" + kControlTest +
                                          "\" recovery=\"\" salt=\"000102030405060708090a0b0c0d0e0f\" "
                                          "iterations=\"600000\" />\n"
                                          "    </profileinfo>\n" +
                                          kOptions + "</profile>\n";

const std::string kOnlineFile =
    kDeclaration + kInfoHead +
    "        <encryption doCrypt=\"false\" control=\"\" controlTest=\"\" recovery=\"\" />\n"
    "        <online login=\"me@example.org\" "
    "password=\"115ba451497344f0eead38dd85d0bc1b8e5b061a74f2ef47d446aa317931f304\" "
    "onlineBackupAuto=\"false\" providerID=\"2\" usedOnlineSpace=\"10\" "
    "totalOnlineSpace=\"20\" vault=\"true\" dropFolder=\"/Drop\" />\n"
    "    </profileinfo>\n" +
    kOptions + "</profile>\n";

// The values of a record on one line, for tables.
std::string summary(const ProfileInfo& i)
{
    // Fifteen fields parted by "|": name, platform, host id, default, file count, data size, last
    // backup, mailer's last backup, mailer type, crypt, control, control test, recovery,
    // salt/iterations, online. A record with nothing set thus reads
    // "default|||-|0|0||||-||||/0|-". Bytes are shown in hex. The identifier and creation date are
    // left out, as they differ from one new record to the next, so tests check them apart.
    std::string s = narrow(i.getName()) + "|" + narrow(i.getHostPlatform()) + "|" + narrow(i.getHostId()) +
                    "|" + (i.isDefault() ? "default" : "-") + "|" + std::to_string(i.getFileCount()) + "|" +
                    std::to_string(i.getDataSize()) + "|" + narrow(i.getLastBackupDate()) + "|" +
                    narrow(i.getMailerLastBackupDate()) + "|" + narrow(i.getMailerType()) + "|" +
                    (i.getDoCrypt() ? "crypt" : "-") + "|" + qx::tools::stringToHexa(i.getControl()) + "|" +
                    qx::tools::stringToHexa(i.getControlTest()) + "|" + narrow(i.getRecovery()) + "|" +
                    qx::tools::stringToHexa(i.getKeyDerivation().salt) + "/" +
                    std::to_string(i.getKeyDerivation().iterations) + "|" +
                    (i.getOnlineAccount() ? "online" : "-");
    return s;
}

bool isUid(const std::wstring& uid)
{
    // regex_match has to cover the whole string, so 31 or 33 digits or one upper-case letter
    // fails.
    return boost::regex_match(narrow(uid), boost::regex("[0-9a-f]{32}"));
}

} // namespace

TEST(ProfileTest, NewProfileRecord)
{
    const Profile profile = newProfile();
    EXPECT_EQ(profile.getVersion(), 1u);
    EXPECT_EQ(profile.getProfileName(), L"Work");
    EXPECT_EQ(profile.getEdition(), "MORVANEONLINE");
    const ProfileInfo& info = *profile.getProfileInfo();
    // The host id is that of the system disk, read from the machine running the test; the "disk-1"
    // handed to the factory appears only in the options, under "mainHost".
    EXPECT_EQ(summary(info),
              "Work|mac|" + narrow(qx::tools::FileSystemTools::getSystemDiskId()) + "|-|0|0||||-||||/0|-");
    EXPECT_TRUE(isUid(info.getUID()));
    EXPECT_TRUE(boost::regex_match(narrow(info.getCreationDate()), boost::regex("[0-9]{8}T[0-9]{6}")));
    EXPECT_TRUE(profile.getConfig()->getSyncRules().empty());
    EXPECT_FALSE(profile.getPasswordManager());

    // Written out instead of using EXPECT_THROW so that the message can be checked as well as the
    // type.
    try {
        newProfile(L"");
        ADD_FAILURE() << "an empty name was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Profile name is empty");
    }
}

TEST(ProfileTest, NewProfileWithPasswordIsSetUpForEnciphering)
{
    // Has to be in place before the manager is made, and needs a name so that it lasts to the end
    // of the test; it keeps the key derivation at 1000 rounds and the test quick.
    qx::test::ScopedMetaTag iterations(L"PASSWORD_KEY_ITERATIONS", L"1000");
    auto manager = std::make_shared<qx::app::PasswordManager>(
        L"pw", qx::encrypt::SecretBytes(std::string(32, 'a')),
        [](const std::string& key) { return std::make_shared<qx::encrypt::AES128CryptoAlgorithm>(key); });
    // Handing over a manager is what turns enciphering on: the record must take its control values
    // and key derivation from that manager, while the recovery hint stays empty.
    const Profile profile = newProfile(L"Safe", manager);
    const ProfileInfo& info = *profile.getProfileInfo();
    EXPECT_TRUE(info.getDoCrypt());
    EXPECT_EQ(info.getControl(), manager->getEncryptedMasterKey());
    EXPECT_EQ(info.getControlTest(), manager->getEncryptedSentenceKey());
    EXPECT_EQ(info.getKeyDerivation(), manager->getKeyDerivation());
    EXPECT_EQ(info.getRecovery(), L"");
    EXPECT_EQ(profile.getPasswordManager(), manager);
}

TEST(ProfileTest, FilesAreReadAndPrintedByteForByte)
{
    for (const std::string* file :
         {&kPlainFile, &kDesignedEncipheredFile, &kSaltedEncipheredFile, &kOnlineFile}) {
        // The profile starts with another name and an identifier of its own, so a value that load
        // skipped would show up as a difference in the printed text.
        Profile profile = newProfile();
        loadText(profile, *file);
        EXPECT_EQ(fileText(profile), *file);
    }
}

TEST(ProfileTest, NewProfilePrintsInTheFileOrder)
{
    Profile profile = newProfile(L"Caf\u00e9 & co");
    // The reference stays good because nothing is loaded into this profile afterwards; a load
    // would replace the record it points to.
    ProfileInfo& info = *profile.getProfileInfo();
    info.setHostId(L"me@SERIAL");
    info.setFileCount(18446744073709551615ull);
    info.setDataSize(12345);
    info.setLastBackupDate(L"20200105T000000");
    info.setLastMailerBackupDate(L"m-date");
    info.setMailerType(L"Mail");
    // The expected text holds the password in its stored form, so the comparison works only as
    // long as the same password is written the same way every time.
    auto account = std::make_shared<qx::online::OnlineAccount>(L"me@example.org", L"secret", 2, true);
    account->setOnlineBackupAuto(false);
    account->setUsedOnlineSpace(10);
    account->setTotalOnlineSpace(20);
    account->setDropFolder(L"/Drop");
    info.setOnlineAccount(account);
    profile.getConfig()->setSyncRule(qx::options::FILE, qx::options::LOCAL);

    // A new record differs from the file in three places: it has its own identifier and creation
    // date, and it is not the default profile. The lengths 32, 15 and 17 are those of the texts
    // searched for, 17 counting the leading blank and the quotes.
    std::string expected = kOnlineFile;
    expected.replace(expected.find("0123456789abcdef0123456789abcdef"), 32, narrow(info.getUID()));
    expected.replace(expected.find("20200102T030405"), 15, narrow(info.getCreationDate()));
    expected.replace(expected.find(" isDefault=\"true\""), 17, " isDefault=\"false\"");
    EXPECT_EQ(fileText(profile), expected);
}

TEST(ProfileTest, ValuesAsRead)
{
    // Each row is read over a record that already has a name and an account, so absent values show
    // as reset: the name becomes "default" and the account goes. Texts are trimmed, and only the
    // exact word "true" counts as true, not "True", "1" or "yes". Control values that are not
    // proper hex, such as "abc" with its odd length or "zz", read as empty without an error;
    // "0A0b" gives two bytes, shown as 0a0b.
    const struct {
        const char* info; // content of "profileinfo"
        const char* expected;
    } cases[] = {
        {"", "default|||-|0|0||||-||||/0|-"},
        {"<login name=\"  Work \" hostPlatform=\" mac \" hostId=\"h\" isDefault=\"true\"/>",
         "Work|mac|h|default|0|0||||-||||/0|-"},
        {"<login isDefault=\"True\"/>", "default|||-|0|0||||-||||/0|-"},
        {"<login isDefault=\"1\"/>", "default|||-|0|0||||-||||/0|-"},
        {"<stats fileCount=\"7\" dataSize=\"18446744073709551615\" lastBackupDate=\" d \"/>",
         "default|||-|7|18446744073709551615|d|||-||||/0|-"},
        {"<encryption doCrypt=\"true\" control=\"0A0b\" controlTest=\"abc\" recovery=\" hint \"/>",
         "default|||-|0|0||||crypt|0a0b||hint|/0|-"},
        {"<encryption doCrypt=\"yes\" control=\"zz\"/>", "default|||-|0|0||||-||||/0|-"},
        {"<encryption salt=\"00ff\" iterations=\"1000\"/>", "default|||-|0|0||||-||||00ff/1000|-"},
        {"<online login=\"x\"/>", "default|||-|0|0||||-||||/0|online"},
    };
    for (const auto& c : cases) {
        TiXmlDocument doc;
        doc.Parse((std::string("<profileinfo uid=\"AbC\" creationDate=\"20200101T000000\">") + c.info +
                   "</profileinfo>")
                      .c_str());
        ASSERT_FALSE(doc.Error()) << c.info;
        ProfileInfo info(L"before");
        // Gives the load something to remove: without this account, the "-" in the last field
        // would prove nothing.
        info.setOnlineAccount(std::make_shared<qx::online::OnlineAccount>());
        info.load(*doc.RootElement());
        EXPECT_EQ(summary(info), c.expected) << c.info;
        // The file says "AbC"; identifiers are turned to lower case when read.
        EXPECT_EQ(info.getUID(), L"abc");
        EXPECT_EQ(info.getCreationDate(), L"20200101T000000");
    }
}

TEST(ProfileTest, MissingIdentityIsMadeAndMissingKeyDerivationIsKept)
{
    TiXmlDocument doc;
    // No identifier, no creation date, and an "encryption" element without salt or iterations:
    // three absences that are each handled differently from a missing name or count.
    doc.Parse("<profileinfo><encryption doCrypt=\"true\"/></profileinfo>");
    ProfileInfo info(L"x");
    const std::wstring created = info.getCreationDate();
    qx::app::KeyDerivation derivation;
    derivation.salt = "salt";
    derivation.iterations = 5;
    info.setKeyDerivation(derivation);

    info.load(*doc.RootElement());
    const std::wstring first = info.getUID();
    info.load(*doc.RootElement());
    EXPECT_TRUE(isUid(first));
    EXPECT_TRUE(isUid(info.getUID()));
    EXPECT_NE(info.getUID(), first); // a new identifier on every load
    // Unlike the identifier, a missing creation date leaves the record's own in place.
    EXPECT_EQ(info.getCreationDate(), created);
    // The GUI writes "encryption" back without the engine's salt.
    EXPECT_EQ(info.getKeyDerivation(), derivation);
}

TEST(ProfileTest, MalformedValuesLeaveTheRecordUnchanged)
{
    // Numbers must be digits only: no sign, blank, fraction or empty text, though a missing
    // attribute is fine. 18446744073709551616 is 2^64, one more than fits. Salt and iterations
    // must come together, the salt must be hex, and the iterations must be neither 0 nor as high
    // as 10000001. Every case must throw invalid_argument, the overflow included, for which the
    // standard conversions throw out_of_range instead.
    const char* const cases[] = {
        "<stats fileCount=\"x\"/>",
        "<stats fileCount=\"-1\"/>",
        "<stats fileCount=\"+1\"/>",
        "<stats fileCount=\" 1\"/>",
        "<stats dataSize=\"1.5\"/>",
        "<stats dataSize=\"18446744073709551616\"/>",
        "<stats dataSize=\"\"/>",
        "<encryption salt=\"00ff\"/>",
        "<encryption iterations=\"1000\"/>",
        "<encryption salt=\"xyz\" iterations=\"1000\"/>",
        "<encryption salt=\"00ff\" iterations=\"0\"/>",
        "<encryption salt=\"00ff\" iterations=\"10000001\"/>",
        "<online providerID=\"two\"/>",
    };
    for (const char* c : cases) {
        TiXmlDocument doc;
        // Good values stand in front of the bad one, so a load that wrote fields as it read them
        // would leave "new" behind and fail the checks below.
        doc.Parse((std::string("<profileinfo uid=\"new\" creationDate=\"new\"><login name=\"new\"/>") + c +
                   "</profileinfo>")
                      .c_str());
        ASSERT_FALSE(doc.Error()) << c;
        ProfileInfo info(L"old");
        // A count other than zero, so that a reset to defaults before the throw would be noticed
        // too.
        info.setFileCount(3);
        const std::string before = summary(info);
        const std::wstring uid = info.getUID();
        const std::wstring created = info.getCreationDate();
        EXPECT_THROW(info.load(*doc.RootElement()), std::invalid_argument) << c;
        EXPECT_EQ(summary(info), before) << c;
        EXPECT_EQ(info.getUID(), uid) << c;
        EXPECT_EQ(info.getCreationDate(), created) << c;
    }
}

TEST(ProfileTest, RecordWithoutOnlineElementLosesItsAccount)
{
    ProfileInfo info(L"x");
    info.setOnlineAccount(std::make_shared<qx::online::OnlineAccount>(L"me", L"pw", 1, false));
    TiXmlElement parent("profile");
    // Record "y" has no account, so its "profileinfo" is saved without an "online" element;
    // loading it must clear the account of "x".
    ProfileInfo(L"y").save(parent);
    info.load(*parent.FirstChildElement("profileinfo"));
    EXPECT_FALSE(info.getOnlineAccount());
}

TEST(ProfileTest, RecordsCompareWithoutTheCreationDate)
{
    ProfileInfo info(L"x");
    TiXmlElement parent("profile");
    info.save(parent);
    // Changed in the saved XML, so that the two records agree in everything, identifier included,
    // except this date.
    parent.FirstChildElement("profileinfo")->SetAttribute("creationDate", "19990101T000000");
    ProfileInfo read(L"y");
    read.load(*parent.FirstChildElement("profileinfo"));
    EXPECT_EQ(read.getCreationDate(), L"19990101T000000");
    EXPECT_TRUE(read == info);
    read.setLastBackupDate(L"now");
    EXPECT_TRUE(read != info);
}

TEST(ProfileTest, Versions)
{
    Profile profile = newProfile();
    const auto info = profile.getProfileInfo();
    std::string v2 = kPlainFile;
    // Twelve characters are replaced. The closing quote in the search text keeps it off
    // version="1.0" in the XML declaration, which comes first.
    v2.replace(v2.find("version=\"1\">"), 12, "version=\"2\">");
    try {
        loadText(profile, v2);
        ADD_FAILURE() << "version 2 was taken";
    } catch (const qx::app::ProfileVersionMismatchException& e) {
        EXPECT_STREQ(e.what(), "Profile file version mismatch. File version= 2");
        EXPECT_EQ(e.getVersion(), 2u);
    }
    // The same object as before, not just an equal one: the refused file must not have replaced
    // the record.
    EXPECT_EQ(profile.getProfileInfo(), info);
    EXPECT_EQ(profile.getVersion(), 1u);

    // Without the check version 2 is taken and kept, and is printed back unchanged.
    loadText(profile, v2, false);
    EXPECT_EQ(profile.getVersion(), 2u);
    EXPECT_EQ(fileText(profile), v2);

    std::string none = kPlainFile;
    none.replace(none.find(" version=\"1\">"), 13, ">");
    // The profile stands at version 2 here, so getting 1 shows that a missing version means 1 and
    // does not keep the earlier number.
    loadText(profile, none);
    EXPECT_EQ(profile.getVersion(), 1u);
    EXPECT_FALSE(profile.isVersionSupported(0));
    EXPECT_FALSE(profile.isVersionSupported(2));

    // An unreadable version is refused even with the check off. 4294967296 is 2^32, one more than
    // 32 bits hold.
    for (const char* bad : {"x", "-1", "", "4294967296"}) {
        std::string text = kPlainFile;
        text.replace(text.find("version=\"1\">"), 12, std::string("version=\"") + bad + "\">");
        const auto before = profile.getProfileInfo();
        EXPECT_THROW(loadText(profile, text, false), std::invalid_argument) << bad;
        EXPECT_EQ(profile.getProfileInfo(), before);
        EXPECT_EQ(profile.getVersion(), 1u);
    }
}

TEST(ProfileTest, MissingPartsKeepTheProfilesOwnAndLoadingIsAllOrNothing)
{
    Profile profile = newProfile();
    const auto info = profile.getProfileInfo();
    const auto options = profile.getConfig();

    // Only options in the document: the profile keeps its very own information object and gets a
    // new options object, now with one rule.
    loadText(profile, "<profile>" + kOptions + "</profile>");
    EXPECT_EQ(profile.getProfileInfo(), info);
    EXPECT_NE(profile.getConfig(), options);
    EXPECT_EQ(profile.getConfig()->getSyncRules().size(), 1u);

    const auto loadedOptions = profile.getConfig();
    // The other way round: the information is replaced and the options object loaded before stays.
    loadText(profile, "<profile><profileinfo><login name=\"Other\"/></profileinfo></profile>");
    EXPECT_EQ(profile.getProfileName(), L"Other");
    EXPECT_EQ(profile.getConfig(), loadedOptions);

    // Good information, bad options: nothing is taken.
    const auto current = profile.getProfileInfo();
    // The information in this file is valid and carries another name, so a profile that took it
    // before reading the options would no longer be called "Other".
    std::string bad = kPlainFile;
    bad.replace(bad.find("nbRevisionToKeep=\"3\""), 20, "nbRevisionToKeep=\"x\"");
    EXPECT_THROW(loadText(profile, bad), std::invalid_argument);
    EXPECT_EQ(profile.getProfileInfo(), current);
    EXPECT_EQ(profile.getConfig(), loadedOptions);
    EXPECT_EQ(profile.getProfileName(), L"Other");
}

TEST(ProfileTest, CopiesShareTheirParts)
{
    Profile profile = newProfile();
    // The copy points to the same information and options, so changes made through either are seen
    // by both.
    Profile copy = profile;
    copy.getProfileInfo()->setLastBackupDate(L"today");
    copy.getConfig()->getEngine()->setNbRevisionToKeep(9);
    EXPECT_EQ(profile.getProfileInfo()->getLastBackupDate(), L"today");
    EXPECT_EQ(profile.getConfig()->getEngine()->getNbRevisionToKeep(), 9u);

    // Loading gives the copy new parts instead of writing into the shared ones, which parts the
    // two; the original still says "today" and not the date in the file.
    loadText(copy, kPlainFile);
    EXPECT_NE(copy.getProfileInfo(), profile.getProfileInfo());
    EXPECT_EQ(profile.getProfileInfo()->getLastBackupDate(), L"today");
}

TEST(ProfileTest, EditionReachesTheOptions)
{
    // The verifying edition turns file verification on for a document that
    // does not say.
    Profile profile = newProfile(L"Work", nullptr, "OSTRIK");
    loadText(profile, "<profile><options><engine/></options></profile>");
    EXPECT_TRUE(profile.getConfig()->getEngine()->getFileVerification());
    // The same document under another edition, so the edition alone accounts for the different
    // result.
    Profile other = newProfile(L"Work", nullptr, "MORVANEONLINE");
    loadText(other, "<profile><options><engine/></options></profile>");
    EXPECT_FALSE(other.getConfig()->getEngine()->getFileVerification());
}

TEST(ProfileTest, Compare)
{
    using qx::options::FILE;
    using qx::options::LOCAL;
    using qx::options::ONLINE;
    // The expected text is three flags. "101" for an added account means that it counts as a
    // change of the information and of the online backup but not of the local one. Engine settings
    // such as the revisions to keep or live backup count as local.
    const struct {
        const char* what;
        std::function<void(Profile&)> change;
        const char* expected; // info, local, online
    } cases[] = {
        {"nothing", [](Profile&) {}, "000"},
        {"creation date",
         [](Profile& p) {
             // Cuts the text around the eight characters of the first "20200102", so the creation
             // date becomes 19990101T030405 and everything else stays.
             loadText(p, kPlainFile.substr(0, kPlainFile.find("20200102")) + "19990101" +
                             kPlainFile.substr(kPlainFile.find("20200102") + 8));
         },
         "000"},
        {"last backup date", [](Profile& p) { p.getProfileInfo()->setLastBackupDate(L"x"); }, "100"},
        {"revisions to keep", [](Profile& p) { p.getConfig()->getEngine()->setNbRevisionToKeep(7); }, "010"},
        {"live backup", [](Profile& p) { p.getConfig()->getEngine()->setDoLiveSync(true); }, "010"},
        {"local targets",
         [](Profile& p) {
             p.getConfig()->getSyncRule(FILE, LOCAL)->getTargetCollection()->includeUri(L"/home");
         },
         "010"},
        {"local rule missing", [](Profile& p) { p.getConfig()->getSyncRules().clear(); }, "010"},
        {"online rule added", [](Profile& p) { p.getConfig()->setSyncRule(FILE, ONLINE); }, "001"},
        {"online account added",
         [](Profile& p) {
             p.getProfileInfo()->setOnlineAccount(
                 std::make_shared<qx::online::OnlineAccount>(L"me", L"pw", 1, false));
         },
         "101"},
    };
    for (const auto& c : cases) {
        Profile base = newProfile();
        // Both profiles load the same file to share one identifier; two new profiles would differ
        // in that alone.
        loadText(base, kPlainFile);
        Profile changed = newProfile();
        loadText(changed, kPlainFile);
        c.change(changed);
        // Compares in both directions, since a missing rule or account may be on either side and
        // must give the same flags.
        for (const Profile* pair : {&base, &changed}) {
            const Profile& other = pair == &base ? changed : base;
            const auto d = pair->compare(other);
            const std::string flags = std::string(d.infoDiffers ? "1" : "0") +
                                      (d.localBackupDiffers ? "1" : "0") +
                                      (d.onlineBackupDiffers ? "1" : "0");
            EXPECT_EQ(flags, c.expected) << c.what;
        }
    }

    // Equal accounts built apart, and one account changed in a field that does not count.
    Profile a = newProfile();
    loadText(a, kOnlineFile);
    Profile b = newProfile();
    loadText(b, kOnlineFile);
    b.getProfileInfo()->getOnlineAccount()->setUsedOnlineSpace(99);
    EXPECT_FALSE(a.compare(b).onlineBackupDiffers);
    // A different login does count, unlike the used space changed above.
    b.getProfileInfo()->setOnlineAccount(
        std::make_shared<qx::online::OnlineAccount>(L"other", L"secret", 2, true));
    EXPECT_TRUE(a.compare(b).onlineBackupDiffers);

    // Neither has a local rule: no difference.
    Profile c = newProfile();
    Profile d = newProfile();
    // Loading is used to give d the identifier of c. It also resets the name and host values to
    // their defaults, so these are set again below; the creation dates may differ, as they are not
    // compared.
    loadText(d, "<profile><profileinfo uid=\"" + narrow(c.getProfileInfo()->getUID()) + "\"/></profile>");
    d.getProfileInfo()->setName(L"Work");
    d.getProfileInfo()->setHostPlatform(c.getProfileInfo()->getHostPlatform());
    d.getProfileInfo()->setHostId(c.getProfileInfo()->getHostId());
    const auto none = c.compare(d);
    EXPECT_FALSE(none.infoDiffers || none.localBackupDiffers || none.onlineBackupDiffers);
}

TEST(ProfileTest, UidsAreDistinctLowerHex)
{
    std::set<std::wstring> uids;
    for (int i = 0; i < 10000; ++i) {
        const std::wstring uid = qx::app::generateUID();
        ASSERT_TRUE(isUid(uid)) << narrow(uid);
        uids.insert(uid);
    }
    // A set drops duplicates, so its size falls below 10000 if any identifier came twice.
    EXPECT_EQ(uids.size(), 10000u);
}
