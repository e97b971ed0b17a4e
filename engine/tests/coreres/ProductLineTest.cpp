/*
 * Checks what the configuration templates resolve to for particular product lines and aliases. A
 * test selects a branding and an APPALIAS, then looks keys up through CoreRes and compares them
 * with values written by hand or, in the sweep, with rows picked straight from ConfigurationTable.
 * The selection is process-wide state, so it holds for later lookups until changed, and the
 * fixture resets it after each test. Unless a test tags PLATFORM, the MAC rows apply.
 */
#include "coreres/ConfigurationTable.h"
#include "coreres/CoreResFixture.h"

#include <boost/algorithm/string.hpp>

#include <map>
#include <vector>

using qx::coreres::ConfigurationTable;
using qx::coreres::CoreRes;

namespace {

struct Expect {
    const wchar_t* key;
    const wchar_t* value; // nullptr: no row, the unknown marker
};

} // namespace

class ProductLineTest : public CoreResTest {
  protected:
    // The alias goes through tag() so that teardown removes it; the branding needs no such record
    // because the fixture's reset sets it anyway.
    void line(const std::wstring& branding, const std::wstring& alias)
    {
        CoreRes::setBranding(branding);
        tag(L"APPALIAS", alias);
    }

    void check(const std::vector<Expect>& expects)
    {
        for (const Expect& e : expects) {
            const std::wstring got = tr(e.key);
            // The null test must come first, as a std::wstring cannot be built from a null
            // pointer. The message names the branding and alias in force, since one test may call
            // check() for several.
            EXPECT_EQ(got, e.value ? std::wstring(e.value) : unknown())
                << u8(CoreRes::getBranding()) << "/" << u8(CoreRes::getMetaTag(L"APPALIAS")) << " "
                << u8(e.key);
        }
    }
};

TEST_F(ProductLineTest, ShippedLineAsBackup)
{
    // QX_PRODUCT_ID shows the mechanism: its template
    // $(QX_PRODUCT_ID_%BRANDING%_%PLATFORM%_%APPALIAS%%ISQ9%) becomes
    // QX_PRODUCT_ID_LOCKVANEBRELLON_MAC_BACKUP, with ISQ9 empty, and that row holds 70.
    // APPLICATION_PATH expects an empty text because its row exists and is empty, while nullptr
    // entries have no row.
    line(L"LOCKVANEBRELLON", L"BACKUP");
    check({
        {L"SIMPLIFIED_BRANDING", L"LOCKVANEBRELLON"},
        {L"PRODUCTNAME", L"Brellon Gatewell"},
        {L"MANAGER_PRODUCTNAME", L"Brellon Gatewell Manager"},
        {L"APPLICATION_NAME", L"RunBrellonGatewell_Mac.app"},
        {L"APPLICATION_PATH", L""},
        {L"APPLICATION_INSTALL_PATH", nullptr},
        {L"QX_PRODUCT_ID", L"70"},
        {L"IS_VAULT", L"true"},
        {L"APP_DATA_PATH", L"My Vaults"},
        {L"APPLICATION_START_MENU_SHORTCUT_FOLDER", L"Brellon Gatewell Manager"},
        {L"APPLICATION_START_MENU_SHORTCUT_NAME", L"Brellon"},
        {L"BUTTON_MODE", nullptr},
        {L"DEFAULT_ITEM_CODE", nullptr},
        {L"ORBELI_PARTNER_ID", L"MORVANE"},
        {L"ORBELI_SERVICE_BASE_URL", L"https://accounts.orbeli.example/"},
        {L"BRIVEK_SERVICE_BASE_URL", L"https://storage.brivek.example/"},
        {L"UPLOADERNAME", L"Uploader"},
    });
    // translate() gives the unknown marker for this key, as listed above, but the getter turns it
    // into an empty string.
    EXPECT_EQ(CoreRes::getDefaultItemCode(), "");
}

TEST_F(ProductLineTest, ShippedLineAsManager)
{
    // Only the alias differs from the test before, and the two path keys swap roles: the table has
    // install paths for MANAGER but not for BACKUP, and no application path for this line's
    // manager.
    line(L"LOCKVANEBRELLON", L"MANAGER");
    check({
        {L"PRODUCTNAME", L"Brellon Gatewell Manager"},
        {L"APPLICATION_NAME", L"BrellonGatewell_Manager.app"},
        {L"APPLICATION_PATH", nullptr},
        {L"APPLICATION_INSTALL_PATH", L"$HOME/Applications/Brellon"},
        {L"QX_PRODUCT_ID", L"72"},
        {L"IS_VAULT", L"true"},
        {L"APP_DATA_PATH", L"My Vaults"},
    });
}

// Service addresses are settings: a meta tag named like the row moves them,
// here to a loopback server.
TEST_F(ProductLineTest, ServiceAddressesFollowTagsNamedLikeTheRows)
{
    // The tags carry the full row name including the line. The template still builds that name,
    // and the lookup of it then finds the tag ahead of the row.
    line(L"LOCKVANEBRELLON", L"BACKUP");
    tag(L"ORBELI_SERVICE_BASE_URL_LOCKVANEBRELLON", L"https://127.0.0.1:8443/account/");
    tag(L"BRIVEK_SERVICE_BASE_URL_LOCKVANEBRELLON", L"https://127.0.0.1:8444/");
    tag(L"ORBELI_PARTNER_ID_LOCKVANEBRELLON", L"TESTPARTNER");
    check({
        {L"ORBELI_SERVICE_BASE_URL", L"https://127.0.0.1:8443/account/"},
        {L"BRIVEK_SERVICE_BASE_URL", L"https://127.0.0.1:8444/"},
        {L"ORBELI_PARTNER_ID", L"TESTPARTNER"},
    });
    // Another line builds names ending in its own branding, so the tags above do not reach it and
    // its row answers.
    line(L"MORVANETEST", L"BACKUP");
    check({{L"ORBELI_SERVICE_BASE_URL", L"https://accounts-test.orbeli.example/"}});
}

TEST_F(ProductLineTest, LinesThatBorrowAFamily)
{
    line(L"LOCKVANEBRELLONLOCAL", L"BACKUP");
    check({{L"IS_VAULT", L"true"},
           {L"APP_DATA_PATH", L"My Vaults"},
           {L"QX_PRODUCT_ID", L"109"},
           {L"PRODUCTNAME", L"Brellon Gatewell"}});
    // LANTHORN simplifies to MORVANEONLINE. Keys built from the simplified branding, such as
    // APP_DATA_PATH, therefore use MORVANEONLINE's rows, while APPLICATION_NAME is built from the
    // branding itself and stays LANTHORN's own.
    line(L"LANTHORN", L"BACKUP");
    check({{L"SIMPLIFIED_BRANDING", L"MORVANEONLINE"},
           {L"APP_DATA_PATH", L"My Backup"},
           {L"ORBELI_PARTNER_ID", L"MORVANE"},
           {L"PRODUCTNAME", L"Orbeli\u2122 Backup"},
           {L"APPLICATION_NAME", L"MorvaneBackupMac.app"}});
    // The folder row for BRELLON is itself the template $(SHORTCUT_FOLDER_%BRANDING%), so the
    // lookup goes one step further and the full branding decides which folder name comes out.
    line(L"BRELLON", L"BACKUP");
    check({{L"APPLICATION_START_MENU_SHORTCUT_FOLDER", L"Brellon Backup Manager"}});
    line(L"BRELLONIMAGE", L"BACKUP");
    check({{L"APPLICATION_START_MENU_SHORTCUT_FOLDER", L"Brellon Snapwell Manager"}});
    line(L"QUOM", L"BACKUP");
    check({{L"IS_VAULT", nullptr}, {L"APPLICATION_NAME", nullptr}});
    line(L"MORVANETEST", L"BACKUP");
    // The tag wins over the MAC row, which moves the lookup to
    // QX_PRODUCT_ID_MORVANETEST_WIN32_BACKUP. Identifiers are text, so the leading zero of 00 is
    // kept.
    tag(L"PLATFORM", L"WIN32");
    check({{L"QX_PRODUCT_ID", L"00"}});
}

TEST_F(ProductLineTest, LauncherSuffix)
{
    // ISQ9 is empty at first and adds nothing to the row name. Once set to Q9 it is appended
    // directly after the alias, giving BACKUPQ9.
    line(L"MORVANEONLINE", L"BACKUP");
    check({{L"QX_PRODUCT_ID", L"3"}});
    tag(L"ISQ9", L"Q9");
    check({{L"QX_PRODUCT_ID", nullptr}}); // QX_PRODUCT_ID_MORVANEONLINE_MAC_BACKUPQ9 has no row
    // Now the name is QX_PRODUCT_ID_MORVANEONLINE_WIN32_BACKUPQ9, which does have a row.
    tag(L"PLATFORM", L"WIN32");
    check({{L"QX_PRODUCT_ID", L"44"}});
}

// Every product line of BRANDING_LIST with every alias of ALIAS_LIST against
// what the rows say when followed by hand: the templates are read through
// CoreRes, the expectations straight from the data.
TEST_F(ProductLineTest, SweepOverEveryLineAndAlias)
{
    std::map<std::wstring, std::wstring> raw;
    for (std::size_t i = 0; i < ConfigurationTable::size(); ++i) {
        raw.emplace(ConfigurationTable::entry(i).key, ConfigurationTable::entry(i).value);
    }
    // A missing row gives the same marker as a failed lookup, so the sweep can compare present and
    // absent rows in one way.
    auto row = [&](const std::wstring& key) {
        const auto it = raw.find(key);
        return it == raw.end() ? unknown() : it->second;
    };
    std::vector<std::wstring> lines, aliases;
    boost::split(lines, tr(L"BRANDING_LIST"), boost::is_any_of(L" "));
    boost::split(aliases, tr(L"ALIAS_LIST"), boost::is_any_of(L" "));
    // Without these two checks a list that came back short would shrink the sweep unnoticed. In
    // full it makes 23 * 3 * 17 = 1173 comparisons.
    ASSERT_EQ(lines.size(), 23u);
    ASSERT_EQ(aliases.size(), 3u);

    std::map<std::wstring, std::wstring> seen; // "LINE/ALIAS/KEY" -> value
    for (const std::wstring& l : lines) {
        // Two names are in play from here on: l is the full branding and s its simplified form.
        // Which of them ends a row name depends on the key, e.g. PRODUCTNAME uses l and
        // APP_DATA_PATH uses s. A template that switches between them needs the same change in the
        // list below.
        const std::wstring s = row(L"SIMPLIFIED_" + l);
        for (const std::wstring& a : aliases) {
            line(l, a);
            std::wstring folder = row(L"APPLICATION_START_MENU_SHORTCUT_FOLDER_" + s);
            // `raw` holds unresolved text, so the one nested template has to be followed here by
            // hand, and with l, because it refers to BRANDING rather than to the simplified form.
            if (folder == L"$(SHORTCUT_FOLDER_%BRANDING%)") {
                folder = row(L"SHORTCUT_FOLDER_" + l);
            }
            // MAC is written out because PLATFORM carries no tag in this test and its row says
            // MAC.
            const std::pair<const wchar_t*, std::wstring> expected[] = {
                {L"SIMPLIFIED_BRANDING", s},
                {L"BUTTON_MODE", row(L"BUTTON_MODE_" + l + L"_MAC")},
                {L"QX_PRODUCT_ID", row(L"QX_PRODUCT_ID_" + l + L"_MAC_" + a)},
                {L"IS_VAULT", row(L"IS_VAULT_" + s)},
                {L"APPLICATION_GUID", row(a + L"_GUID_" + l)},
                {L"APPLICATION_START_MENU_SHORTCUT_NAME", row(L"APPLICATION_START_MENU_SHORTCUT_NAME_" + s)},
                {L"APPLICATION_START_MENU_SHORTCUT_FOLDER", folder},
                {L"PRODUCTNAME", row(a + L"_PRODUCTNAME_" + l)},
                {L"MANAGER_PRODUCTNAME", row(L"MANAGER_PRODUCTNAME_" + l)},
                {L"APPLICATION_NAME", row(a + L"_NAME_MAC_" + l)},
                {L"APPLICATION_PATH", row(a + L"_APPLICATION_PATH_MAC_" + s)},
                {L"APPLICATION_INSTALL_PATH", row(a + L"_INSTALL_PATH_MAC_" + s)},
                {L"APP_DATA_PATH", row(L"APP_DATA_PATH_" + s)},
                {L"ORBELI_PARTNER_ID", row(L"ORBELI_PARTNER_ID_" + s)},
                {L"ORBELI_SERVICE_BASE_URL", row(L"ORBELI_SERVICE_BASE_URL_" + s)},
                {L"BRIVEK_SERVICE_BASE_URL", row(L"BRIVEK_SERVICE_BASE_URL_" + s)},
                {L"DEFAULT_ITEM_CODE", row(L"DEFAULT_ITEM_CODE_" + s)},
            };
            for (const auto& e : expected) {
                const std::wstring got = tr(e.first);
                EXPECT_EQ(got, e.second) << u8(l) << "/" << u8(a) << " " << u8(e.first);
                // Keeps the value CoreRes returned, not the expected one, so the hand-written list
                // below checks the real lookups independently of row().
                seen[l + L"/" + a + L"/" + e.first] = got;
            }
        }
    }

    // The oracle above is checked in its turn against values written out by hand.
    const struct {
        const wchar_t* where;
        const wchar_t* value;
    } hand[] = {
        {L"LOCKVANEBRELLON/BACKUP/QX_PRODUCT_ID", L"70"},
        {L"LOCKVANEBRELLON/MANAGER/APPLICATION_INSTALL_PATH", L"$HOME/Applications/Brellon"},
        {L"MORVANEONLINE/DESKTOP/PRODUCTNAME", L"Morvane Desktop Backup"},
        {L"MORVANEONLINE/DESKTOP/QX_PRODUCT_ID", L"103"},
        {L"MORVANEONLINE/MANAGER/QX_PRODUCT_ID", L"56"},
        {L"ORBELI/DESKTOP/APPLICATION_NAME", L"Orbeli_PCBackup.app"},
        {L"LANTHORN/MANAGER/APPLICATION_NAME", L"Orbeli_Backup_Manager.app"},
        {L"ORBELIONLINE/BACKUP/APPLICATION_NAME", L"OrbeliMac.app"},
        {L"TARKO/BACKUP/PRODUCTNAME", L"TarkoCloud"},
        {L"NIMRA/MANAGER/DEFAULT_ITEM_CODE", L"I1001337"},
        {L"ENCRYPTIONAPPLICATION/BACKUP/IS_VAULT", L"true"},
        {L"HEXMOORONLINE/BACKUP/IS_VAULT", L"false"},
        {L"QUOM/BACKUP/IS_VAULT", L"@@__UNKNOWN__@@"},
        {L"BRELLONIMAGE/BACKUP/APP_DATA_PATH", L"My Backup"},
        {L"BRELLONIMAGE/MANAGER/APPLICATION_START_MENU_SHORTCUT_FOLDER", L"Brellon Snapwell Manager"},
        {L"MORVANETEST/BACKUP/APP_DATA_PATH", L"@@__UNKNOWN__@@"},
        {L"LOCKVANEMORVANE/BACKUP/APPLICATION_NAME", L"Lockvane_Mac.app"},
        {L"NIMRAONLINE/MANAGER/APPLICATION_NAME", L"@@__UNKNOWN__@@"},
    };
    for (const auto& h : hand) {
        // A misspelt path would make operator[] return an empty string. It still fails, because no
        // value in the list is empty.
        EXPECT_EQ(seen[h.where], h.value) << u8(h.where);
    }
}

// An application's file name gives its line and alias: the first pair, in
// the order of BRANDING_LIST and then ALIAS_LIST, whose APPLICATION_NAME it is.
TEST_F(ProductLineTest, ApplicationNameFindsTheFirstLineAndAlias)
{
    std::vector<std::wstring> lines, aliases;
    boost::split(lines, tr(L"BRANDING_LIST"), boost::is_any_of(L" "));
    boost::split(aliases, tr(L"ALIAS_LIST"), boost::is_any_of(L" "));
    // The branding is really switched for each line, whereas the alias is given for a single
    // lookup and leaves APPALIAS alone. A search leaves the branding at the last line tried, which
    // does no harm to the next one, as that sets it again before its first lookup.
    auto find = [&](const std::wstring& file) {
        for (const std::wstring& l : lines) {
            CoreRes::setBranding(l);
            for (const std::wstring& a : aliases) {
                if (CoreRes::translate(L"APPLICATION_NAME", L"APPALIAS", a) == file) {
                    return l + L"/" + a;
                }
            }
        }
        // The answer for a file that no pair produces. Built as a std::wstring because both
        // returns of the lambda must have the same type.
        return std::wstring(L"MORVANEONLINE/BACKUP");
    };
    // MorvaneDesktopBackup.app is found on the second lookup: MORVANEONLINE is first in
    // BRANDING_LIST, and its MANAGER name, tried first, is Morvane_Backup_Manager.app.
    // NoSuchApp.app runs through all 69 pairs and ends in the fallback.
    const struct {
        const wchar_t* file;
        const wchar_t* found;
    } cases[] = {
        {L"RunBrellonGatewell_Mac.app", L"LOCKVANEBRELLON/BACKUP"},
        {L"Orbeli_Backup_Manager.app", L"LANTHORN/MANAGER"},
        {L"OrbeliMac.app", L"ORBELIONLINE/BACKUP"},
        {L"MorvaneDesktopBackup.app", L"MORVANEONLINE/DESKTOP"},
        {L"NoSuchApp.app", L"MORVANEONLINE/BACKUP"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(c.file), c.found) << u8(c.file);
    }
}
