// The online account record. Stored password texts are pinned from
// `openssl enc -aes-128-ecb -nopad` under the first 16 characters of
// Python's hashlib.md5 of the shipped key material, over the stored format
// (length header, '$' padding, bytes).

#include "online/OnlineAccount.h"
#include "support/ScopedMetaTag.h"
#include "support/TraceCapture.h"
#include "tools/Strings.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <boost/lexical_cast.hpp>

#include <stdexcept>

using qx::online::OnlineAccount;

namespace {

const std::string kSecretStored = "115ba451497344f0eead38dd85d0bc1b8e5b061a74f2ef47d446aa317931f304";
const std::string kEmptyStored = "42f77b1110342269453e42162f0c29f19da0383c1d65dabafd3aecfdc54c554d";
const std::string kUmlautStored = "26aa124bb6b6a13257c400c3bd9be07be0b77db784d58e13c6ce98378163ee8e";

std::string print(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// save() adds its "online" element below the node it is given, so the result shows the parent as
// well. The comparisons therefore also pin attribute order and TinyXML's indentation.
std::string saved(const OnlineAccount& account)
{
    TiXmlElement info("profileinfo");
    account.save(info);
    return print(info);
}

// The account as loaded from a "profileinfo" holding the given "online" element.
void load(OnlineAccount& account, const std::string& online)
{
    TiXmlDocument doc;
    doc.Parse(("<profileinfo><login name=\"n\"/>" + online + "</profileinfo>").c_str());
    ASSERT_FALSE(doc.Error()) << online;
    account.load(*doc.RootElement());
}

} // namespace

TEST(OnlineAccountTest, PasswordIsStoredEncipheredBitExact)
{
    EXPECT_EQ(OnlineAccount(L"me", L"secret", 1, false).getEncryptedPassword(), kSecretStored);
    EXPECT_EQ(OnlineAccount(L"me", L"", 1, false).getEncryptedPassword(), kEmptyStored);
    EXPECT_EQ(OnlineAccount(L"me", L"P\u00e4ssw\u00f6rd", 1, false).getEncryptedPassword(), kUmlautStored);
    EXPECT_EQ(OnlineAccount(L"me", L"P\u00e4ssw\u00f6rd", 1, false).getPassword(), L"P\u00e4ssw\u00f6rd");
    EXPECT_EQ(OnlineAccount(L"me", L"", 1, false).getPassword(), L"");
}

TEST(OnlineAccountTest, StoredLengthFollowsThePasswordLength)
{
    // Digits are 32 * (2 + length / 16), two per byte in 16-byte cipher blocks. Length 15 gives 2
    // blocks or 64 digits, 16 gives 3 or 96, and 32 gives 4 or 128. The lengths sit on both sides
    // of each step.
    const struct {
        std::size_t length;
        std::size_t digits;
    } cases[] = {{0, 64}, {1, 64}, {15, 64}, {16, 96}, {17, 96}, {31, 96}, {32, 128}};
    for (const auto& c : cases) {
        const std::wstring password(c.length, L'x');
        OnlineAccount account(L"me", password, 1, false);
        EXPECT_EQ(account.getEncryptedPassword().size(), c.digits) << c.length;
        EXPECT_EQ(account.getPassword(), password) << c.length;
    }
}

TEST(OnlineAccountTest, SavedElementAndDefaults)
{
    // A new account already holds the enciphered empty password, not a blank attribute. Its
    // provider is 1, whereas loading an element without providerID yields 2.
    OnlineAccount empty;
    EXPECT_EQ(empty.getProviderID(), 1u);
    EXPECT_TRUE(empty.getOnlineBackupAuto());
    EXPECT_FALSE(empty.isVault());
    EXPECT_EQ(saved(empty),
              "<profileinfo>\n    <online login=\"\" password=\"" + kEmptyStored +
                  "\" onlineBackupAuto=\"true\" providerID=\"1\" usedOnlineSpace=\"0\" "
                  "totalOnlineSpace=\"0\" vault=\"false\" dropFolder=\"\" />\n</profileinfo>\n");

    OnlineAccount account(L"m\u00e9@x", L"secret", 2, true);
    account.setOnlineBackupAuto(false);
    // The largest unsigned 64-bit value; a signed or narrower type on the way to the text would
    // show here.
    account.setUsedOnlineSpace(18446744073709551615ull);
    account.setTotalOnlineSpace(5);
    account.setDropFolder(L"/Drop \u00e9");
    EXPECT_EQ(saved(account),
              "<profileinfo>\n    <online login=\"m\xc3\xa9@x\" password=\"" + kSecretStored +
                  "\" onlineBackupAuto=\"false\" providerID=\"2\" "
                  "usedOnlineSpace=\"18446744073709551615\" totalOnlineSpace=\"5\" vault=\"true\" "
                  "dropFolder=\"/Drop \xc3\xa9\" />\n</profileinfo>\n");

    // Saved and loaded again, every field is kept and the password deciphers.
    TiXmlElement info("profileinfo");
    account.save(info);
    OnlineAccount reloaded;
    reloaded.load(info);
    // Comparing the saved texts covers backup flag, space figures, vault and drop folder, which
    // operator== ignores.
    EXPECT_EQ(saved(reloaded), saved(account));
    EXPECT_EQ(reloaded.getPassword(), L"secret");
    EXPECT_TRUE(reloaded == account);
}

TEST(OnlineAccountTest, AttributesAsRead)
{
    // Rows pin the fallbacks and the strictness of reading. Login, drop folder and password are
    // trimmed. Flags are true for "true" but not for "TRUE" or "1", and a missing onlineBackupAuto
    // counts as true. Signs are rejected in space figures: "-1" gives 0 used and "+5" gives 1
    // total, while a missing total gives 0.
    const struct {
        const char* online;
        const char* expected; // login|auto|provider|used|total|vault|drop|password text
    } cases[] = {
        {"<online/>", "|1|2|0|0|0||"},
        {"<online login=\"  me  \" onlineBackupAuto=\"TRUE\" vault=\"true\" dropFolder=\" d \" password=\" "
         "ab \"/>",
         "me|0|2|0|0|1|d|ab"},
        {"<online onlineBackupAuto=\"false\" vault=\"1\" providerID=\"7\" usedOnlineSpace=\"12\" "
         "totalOnlineSpace=\"34\"/>",
         "|0|7|12|34|0||"},
        {"<online usedOnlineSpace=\"x1\" totalOnlineSpace=\"lots\"/>", "|1|2|0|1|0||"},
        {"<online usedOnlineSpace=\"-1\" totalOnlineSpace=\"+5\"/>", "|1|2|0|1|0||"},
    };
    for (const auto& c : cases) {
        // Starting from values that differ from the fallbacks proves that a missing attribute
        // resets its field instead of leaving the old content.
        OnlineAccount account(L"old", L"pw", 9, true);
        account.setDropFolder(L"old");
        load(account, c.online);
        const std::string text =
            qx::tools::narrow(account.getLogin()) + "|" + (account.getOnlineBackupAuto() ? "1" : "0") + "|" +
            std::to_string(account.getProviderID()) + "|" + std::to_string(account.getUsedOnlineSpace()) +
            "|" + std::to_string(account.getTotalOnlineSpace()) + "|" + (account.isVault() ? "1" : "0") +
            "|" + qx::tools::narrow(account.getDropFolder()) + "|" + account.getEncryptedPassword();
        EXPECT_EQ(text, c.expected) << c.online;
    }
}

TEST(OnlineAccountTest, MalformedSpaceIsTracedAndReplaced)
{
    OnlineAccount account;
    // Capturing starts after the account is built, so the cells hold just the trace of load(): its
    // entry, one message per bad attribute with used before total, and its exit.
    qx::test::TraceCapture trace;
    load(account, "<online usedOnlineSpace=\"x\" totalOnlineSpace=\"y\"/>");
    const std::vector<std::string> expected = {
        "load(){",
        ".attribute \"usedOnlineSpace\" of \"online\" is not a decimal number: \"x\"",
        ".attribute \"totalOnlineSpace\" of \"online\" is not a decimal number: \"y\"",
        "}",
    };
    EXPECT_EQ(trace.cells(), expected);
    EXPECT_EQ(account.getUsedOnlineSpace(), 0u);
    EXPECT_EQ(account.getTotalOnlineSpace(), 1u);
}

TEST(OnlineAccountTest, BadProviderLeavesTheAccountUnchanged)
{
    // 4294967296 is 2^32, one more than 32 bits hold, and " 3" shows that the provider is not
    // trimmed as the login is. An empty attribute is an error too, unlike a missing one.
    for (const char* bad : {"x", "", "-1", "4294967296", " 3"}) {
        OnlineAccount account(L"me", L"secret", 1, false);
        EXPECT_THROW(
            load(account, std::string("<online login=\"other\" vault=\"true\" providerID=\"") + bad + "\"/>"),
            std::invalid_argument)
            << bad;
        // The new login and vault flag were readable, yet neither arrived: load() must have the
        // provider parsed before it changes a field.
        EXPECT_EQ(account.getLogin(), L"me");
        EXPECT_FALSE(account.isVault());
        EXPECT_EQ(account.getProviderID(), 1u);
    }
    // No "online" element: nothing changes.
    OnlineAccount account(L"me", L"secret", 1, true);
    load(account, "<other login=\"x\"/>");
    EXPECT_EQ(account.getLogin(), L"me");
    EXPECT_TRUE(account.isVault());
}

TEST(OnlineAccountTest, EqualityIsLoginPasswordAndProvider)
{
    OnlineAccount a(L"me", L"secret", 1, false);
    OnlineAccount b(L"me", L"secret", 1, false);
    // Equal passwords under equal key material give equal stored texts; the pinned constants rely
    // on this as well.
    EXPECT_EQ(a.getEncryptedPassword(), b.getEncryptedPassword());
    b.setOnlineBackupAuto(false);
    b.setVault(true);
    b.setDropFolder(L"d");
    b.setUsedOnlineSpace(1);
    b.setTotalOnlineSpace(2);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // Each of these accounts differs from the first in a single compared field.
    EXPECT_TRUE(a != OnlineAccount(L"me2", L"secret", 1, false));
    EXPECT_TRUE(a != OnlineAccount(L"me", L"secret2", 1, false));
    EXPECT_TRUE(a != OnlineAccount(L"me", L"secret", 2, false));
}

TEST(OnlineAccountTest, PasswordThatDoesNotDecipherFails)
{
    // boost::bad_lexical_cast does not derive from std::runtime_error, so the two expectations
    // cannot stand in for each other.
    const struct {
        std::string text;
        bool lexical; // boost::bad_lexical_cast, else std::runtime_error
    } cases[] = {
        {kSecretStored.substr(1), true},        // odd length
        {"zz" + kSecretStored.substr(2), true}, // not hexadecimal
        {"", true},                             // nothing
        {kSecretStored.substr(0, 32), false},   // ends inside its padding
    };
    for (const auto& c : cases) {
        OnlineAccount account;
        // load() takes the text without deciphering it. The failure comes with getPassword(), and
        // the stored text stays as it was read.
        load(account, "<online password=\"" + c.text + "\"/>");
        if (c.lexical)
            EXPECT_THROW(account.getPassword(), boost::bad_lexical_cast) << c.text;
        else
            EXPECT_THROW(account.getPassword(), std::runtime_error) << c.text;
        EXPECT_EQ(account.getEncryptedPassword(), c.text);
    }
    // A 16-byte password cut after its padding: the bytes are missing.
    OnlineAccount sixteen(L"me", L"0123456789abcdef", 1, false);
    OnlineAccount cut;
    // The full text has 96 digits. The first 64 hold length header and padding, and the 16
    // password bytes would follow in the last block.
    load(cut, "<online password=\"" + sixteen.getEncryptedPassword().substr(0, 64) + "\"/>");
    EXPECT_THROW(cut.getPassword(), std::runtime_error);

    // Stored under other key material.
    OnlineAccount other;
    {
        // The inner scope puts the shipped material back before the next account is built, so just
        // the foreign text is carried over.
        qx::test::ScopedMetaTag material(L"ONLINE_ACCOUNT_KEY_MATERIAL", L"00112233445566778899");
        other = OnlineAccount(L"me", L"secret", 1, false);
    }
    OnlineAccount shipped;
    load(shipped, "<online password=\"" + other.getEncryptedPassword() + "\"/>");
    // Deciphering with another key gives other bytes without an error of its own; it is the length
    // header that then fails to read as a number.
    EXPECT_THROW(shipped.getPassword(), boost::bad_lexical_cast);
}

TEST(OnlineAccountTest, KeyMaterialIsASetting)
{
    qx::test::ScopedMetaTag material(L"ONLINE_ACCOUNT_KEY_MATERIAL", L"00112233445566778899");
    OnlineAccount account(L"me", L"secret", 1, false);
    EXPECT_NE(account.getEncryptedPassword(), kSecretStored);
    EXPECT_EQ(account.getPassword(), L"secret");
    // Overrides the same setting a second time. Being declared last, it is undone first, which
    // leaves the outer value to be undone after it.
    qx::test::ScopedMetaTag bad(L"ONLINE_ACCOUNT_KEY_MATERIAL", L"not hex");
    // Construction itself needs usable key material, even without a password argument, because the
    // empty password is enciphered there.
    EXPECT_THROW(OnlineAccount(), std::runtime_error);
}
