/*
 * Checks the raw rows of ConfigurationTable, without resolving any reference in them. The tests
 * cover the number and form of the keys, the division of the non-generic rows into families, a
 * sample of exact values, and the form and sharing of identifiers. Row counts are fixed numbers,
 * so adding or removing a row means changing the totals and the family sizes together.
 */
#include "coreres/ConfigurationTable.h"
#include "coreres/CoreResFixture.h"

#include <boost/algorithm/string.hpp>

#include <cstring>
#include <map>
#include <regex>
#include <vector>

using qx::coreres::ConfigurationTable;
using qx::coreres::CoreRes;

namespace {

// Copies the table into a map sorted by key. emplace keeps the first of two equal keys, so a
// duplicate would go unnoticed here; CountsAndKeys is the test that catches it.
std::map<std::wstring, std::wstring> rows()
{
    std::map<std::wstring, std::wstring> r;
    for (std::size_t i = 0; i < ConfigurationTable::size(); ++i) {
        r.emplace(ConfigurationTable::entry(i).key, ConfigurationTable::entry(i).value);
    }
    return r;
}

// Splits at every single space without merging neighbours: a doubled space yields an empty word
// and so raises the count, and an empty text yields one empty word.
std::vector<std::wstring> words(const std::wstring& text)
{
    std::vector<std::wstring> w;
    boost::split(w, text, boost::is_any_of(L" "));
    return w;
}

} // namespace

TEST(ConfigurationTable, CountsAndKeys)
{
    std::size_t generic = 0;
    std::map<std::string, int> seen;
    const std::regex keyForm("[A-Z0-9_]+");
    for (std::size_t i = 0; i < ConfigurationTable::size(); ++i) {
        const std::string key = qx::tools::narrow(ConfigurationTable::entry(i).key);
        EXPECT_TRUE(std::regex_match(key, keyForm)) << key;
        // A new key starts at 0 and becomes 1; a second row with the same key makes it 2 and
        // fails.
        EXPECT_EQ(++seen[key], 1) << key << " twice";
        generic += ConfigurationTable::entry(i).generic ? 1 : 0;
    }
    // 26 generic and 467 family rows make 493. The key map expected in ResolutionTest has 494
    // entries because BRANDING is added to them.
    EXPECT_EQ(generic, 26u);
    EXPECT_EQ(ConfigurationTable::size() - generic, 467u);
}

// Every row belongs to one family, and every family has its size.
TEST(ConfigurationTable, RowFamilies)
{
    // The sizes add up to 467, the number of non-generic rows checked in CountsAndKeys, so a
    // changed size here has to be matched there.
    const struct {
        const char* stem;
        int rows;
    } families[] = {
        {"SIMPLIFIED_", 27},
        {"BUTTON_MODE_", 2},
        {"IS_VAULT_", 19},
        {"QX_PRODUCT_ID_", 94},
        {"MANAGER_GUID_", 11},
        {"APPLICATION_GUID_", 13},
        {"APPLICATION_START_MENU_SHORTCUT_NAME_", 11},
        {"APPLICATION_START_MENU_SHORTCUT_FOLDER_", 12},
        {"SHORTCUT_FOLDER_", 2},
        {"BACKUP_PRODUCTNAME_", 26},
        {"MANAGER_PRODUCTNAME_", 18},
        {"DESKTOP_PRODUCTNAME_", 2},
        {"BACKUP_NAME_", 49},
        {"MANAGER_NAME_", 35},
        {"DESKTOP_NAME_", 4},
        {"BACKUP_APPLICATION_PATH_", 37},
        {"MANAGER_INSTALL_PATH_", 23},
        {"APP_DATA_PATH_", 19},
        {"ORBELI_PARTNER_ID_", 21},
        {"ORBELI_SERVICE_BASE_URL_", 19},
        {"BRIVEK_SERVICE_BASE_URL_", 19},
        {"DEFAULT_ITEM_CODE_", 4},
    };
    std::map<std::string, int> counted;
    for (std::size_t i = 0; i < ConfigurationTable::size(); ++i) {
        if (ConfigurationTable::entry(i).generic) {
            continue;
        }
        const std::string key = qx::tools::narrow(ConfigurationTable::entry(i).key);
        int matches = 0;
        for (const auto& f : families) {
            // Anchored at the start of the key, which keeps SHORTCUT_FOLDER_ apart from
            // APPLICATION_START_MENU_SHORTCUT_FOLDER_, where the same text appears only further
            // on. A key shorter than the stem does not match.
            if (key.compare(0, std::strlen(f.stem), f.stem) == 0) {
                ++counted[f.stem];
                ++matches;
            }
        }
        // Zero means a row outside the known families, two or more means stems that overlap.
        EXPECT_EQ(matches, 1) << key;
    }
    for (const auto& f : families) {
        // A family without a single row reads as 0 here, because operator[] creates the entry, and
        // is reported as a wrong size.
        EXPECT_EQ(counted[f.stem], f.rows) << f.stem;
    }
}

TEST(ConfigurationTable, ExactValues)
{
    const std::map<std::wstring, std::wstring> r = rows();
    // Templates are expected with their % and $( ) references intact, since nothing is resolved at
    // this level. An empty value stands for a row that exists but holds no text, which differs
    // from having no row.
    const struct {
        const wchar_t* key;
        const wchar_t* value;
    } cases[] = {
        {L"PLATFORM", L"MAC"},
        {L"PASSWORD_KEY_ITERATIONS", L"600000"},
        {L"UPDATE_SERVICE_HOST", L"updates.morvane.example"},
        {L"ONLINE_ACCOUNT_KEY_MATERIAL", L"487137765762326d507a2e4b64355467615873334ee925253837"},
        {L"CONNECTION_PROBE_ADDRESS", L"1.1.1.1"},
        {L"ALIAS_LIST", L"MANAGER DESKTOP BACKUP"},
        {L"ISQ9", L""},
        {L"QX_PRODUCT_ID", L"$(QX_PRODUCT_ID_%BRANDING%_%PLATFORM%_%APPALIAS%%ISQ9%)"},
        {L"APPLICATION_PATH", L"$(%APPALIAS%_APPLICATION_PATH_%PLATFORM%_%SIMPLIFIED_BRANDING%)"},
        {L"BACKUP_PRODUCTNAME_MORVANEONLINE", L"Orbeli\u2122 Backup"},
        {L"DESKTOP_PRODUCTNAME_ORBELI", L"Orbeli\u2122 Backup"},
        {L"QX_PRODUCT_ID_MORVANETEST_WIN32_BACKUP", L"00"},
        {L"QX_PRODUCT_ID_MORVANEONLINE_WIN32_BACKUPQ9", L"44"},
        {L"QX_PRODUCT_ID_MORVANEONLINE_LINUX_DESKTOP", L"103"},
        {L"MANAGER_NAME_MAC_LANTHORN", L"Orbeli_Backup_Manager.app"},
        {L"BACKUP_APPLICATION_PATH_WIN32_QUOM", L"/Bendrel/resources/kestry/"},
        {L"BACKUP_APPLICATION_PATH_MAC_TARKO", L""},
        {L"MANAGER_INSTALL_PATH_WIN32_ENCRYPTIONAPPLICATION", L"<%>APPDATA<%>/Orbeli"},
        {L"MANAGER_INSTALL_PATH_MAC_LOCKVANEMORVANE", L"$HOME/Applications/Morvane"},
        {L"APPLICATION_START_MENU_SHORTCUT_FOLDER_BRELLON", L"$(SHORTCUT_FOLDER_%BRANDING%)"},
        {L"APPLICATION_START_MENU_SHORTCUT_FOLDER_QUOM", L"kestry Manager"},
        {L"SIMPLIFIED_CUBEFORGE", L"MORVANEONLINE"},
        {L"SIMPLIFIED_FERROWPHOTO", L"FERROW"},
        {L"DEFAULT_ITEM_CODE_HEXMOORONLINEMOBILE", L"I1001338"},
    };
    for (const auto& c : cases) {
        const auto it = r.find(c.key);
        // Has to be an ASSERT: the next line dereferences the iterator.
        ASSERT_NE(it, r.end()) << qx::tools::narrow(c.key);
        EXPECT_EQ(it->second, c.value) << qx::tools::narrow(c.key);
    }
    const std::vector<std::wstring> lines = words(r.at(L"BRANDING_LIST"));
    // Stops the test before lines[15] could index past the end. The order of the list matters as
    // well, because ProductLineTest searches it for the first match.
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines.front(), L"MORVANEONLINE");
    EXPECT_EQ(lines[15], L"LOCKVANEBRELLONLOCAL");
    EXPECT_EQ(lines.back(), L"MORVANETEST");
    // Missing rows are part of the data: a template that leads to one resolves to the unknown
    // marker. With no IS_VAULT_QUOM, for instance, IS_VAULT is unknown for QUOM.
    for (const char* absent :
         {"BUTTON_MODE_BRELLON_MAC", "IS_VAULT_QUOM", "APP_DATA_PATH_MORVANETEST", "BACKUP_NAME_MAC_QUOM",
          "MANAGER_PRODUCTNAME_TARKO", "ORBELI_PARTNER_ID_CUBEFORGE"}) {
        EXPECT_EQ(r.count(qx::tools::widen(absent)), 0u) << absent;
    }
}

// Values left to us keep the form and the sharing the table promises.
TEST(ConfigurationTable, ValueForms)
{
    const std::wregex guid(
        L"\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}");
    const std::wregex url(L"https://[^ ]+/");
    const std::wregex id(L"[0-9]{1,4}");
    const std::wregex word(L"[A-Za-z0-9]+");
    // The word put before each value keeps families apart, so a partner and a product with equal
    // text would not count as sharing.
    std::map<std::wstring, std::vector<std::wstring>> owners; // value -> keys, per family
    // The map yields keys in sorted order, so each list in `owners` is sorted too. The checks on
    // o.second[0] to [2] below rely on that.
    for (const auto& kv : rows()) {
        const std::wstring& k = kv.first;
        const std::wstring& v = kv.second;
        const std::string name = qx::tools::narrow(k);
        if (boost::starts_with(k, L"MANAGER_GUID_") || boost::starts_with(k, L"APPLICATION_GUID_")) {
            EXPECT_TRUE(std::regex_match(v, guid)) << name;
            owners[L"guid " + v].push_back(k);
        } else if (boost::contains(k, L"_SERVICE_BASE_URL_")) {
            EXPECT_TRUE(std::regex_match(v, url)) << name;
        } else if (boost::starts_with(k, L"QX_PRODUCT_ID_")) {
            EXPECT_TRUE(std::regex_match(v, id)) << name;
            owners[L"id " + v].push_back(k);
        } else if (boost::starts_with(k, L"ORBELI_PARTNER_ID_")) {
            EXPECT_TRUE(std::regex_match(v, word)) << name;
            owners[L"partner " + v].push_back(k);
        }
    }
    std::size_t partners = 0;
    for (const auto& o : owners) {
        if (boost::starts_with(o.first, L"partner ")) {
            // Each entry of `owners` is one distinct value, so this counts different partner
            // identifiers, not rows: 21 rows share 6 values.
            ++partners;
        } else if (boost::starts_with(o.first, L"guid ")) {
            // Only LANTHORN and QUOM share MORVANEONLINE's two GUIDs.
            EXPECT_TRUE(o.second.size() == 1 ||
                        (o.second.size() == 3 && boost::ends_with(o.second[0], L"_LANTHORN") &&
                         boost::ends_with(o.second[1], L"_MORVANEONLINE") &&
                         boost::ends_with(o.second[2], L"_QUOM")))
                << qx::tools::narrow(o.first);
        } else if (o.second.size() > 1) {
            // Product identifiers are shared only by BACKUP/MANAGER of one line
            // on one platform, or by MORVANEONLINE's two DESKTOP rows.
            ASSERT_EQ(o.second.size(), 2u) << qx::tools::narrow(o.first);
            // Both keys are brought to a common spelling and must then be equal. A pair ending in
            // _MAC_BACKUP and _MAC_MANAGER becomes _MAC_BACKUP twice if the line is the same.
            std::wstring a = o.second[0], b = o.second[1];
            boost::replace_all(a, L"MANAGER", L"BACKUP");
            boost::replace_all(b, L"MANAGER", L"BACKUP");
            // This lets MORVANEONLINE's DESKTOP pair through: 103 belongs to both its LINUX and
            // its MAC row, and the two keys become equal once LINUX reads MAC.
            boost::replace_all(a, L"_LINUX_", L"_MAC_");
            boost::replace_all(b, L"_LINUX_", L"_MAC_");
            EXPECT_EQ(a, b) << qx::tools::narrow(o.first);
        }
    }
    EXPECT_EQ(partners, 6u);
}
