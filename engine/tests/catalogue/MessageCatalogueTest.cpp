// unity-build: off
#include "translator/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using qx::translator::MessageCatalogue;

namespace {

const std::vector<std::wstring> kLanguages = {
    L"en_US", L"ar_AR", L"cs_CS", L"da_DK", L"de_DE", L"es_ES", L"fr_FR", L"it_IT", L"ja_JP", L"ko_KR",
    L"nl_NL", L"no_NO", L"pl_PL", L"pt_PT", L"ru_RU", L"sv_SV", L"tr_TR", L"zh_CN", L"zh_TW"};

std::size_t rowOf(const std::wstring& key)
{
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        if (key == MessageCatalogue::key(row)) {
            return row;
        }
    }
    throw std::invalid_argument("no catalogue row for the key");
}

std::wstring english(const std::wstring& key)
{
    return MessageCatalogue::text(L"en_US", rowOf(key));
}

// The named placeholders (%NAME%) a text holds, in order.
std::set<std::wstring> placeholders(const std::wstring& text)
{
    static const std::wregex ref(L"%([A-Z0-9_]+)%");
    std::set<std::wstring> names;
    for (std::wsregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it) {
        names.insert((*it)[1].str());
    }
    return names;
}

} // namespace

TEST(MessageCatalogue, HasEveryRowOnceWithWellFormedKeys)
{
    // Windows add their texts as they come: the count only has a floor, the
    // engine's own texts.
    ASSERT_GE(MessageCatalogue::size(), 749u);
    std::set<std::wstring> seen;
    int upperWords = 0, other = 0;
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        const std::wstring key = MessageCatalogue::key(row);
        EXPECT_TRUE(seen.insert(key).second) << "duplicate key at row " << row;
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](wchar_t c) { return c > 0x20 && c < 0x7f; }))
            << "row " << row;
        if (std::regex_match(key, std::wregex(L"[A-Z0-9]+(_[A-Z0-9]+)*"))) {
            ++upperWords;
        } else {
            ++other;
        }
    }
    // Two keys are not upper-case words: a dotted menu key and a lower-case test key.
    EXPECT_EQ(other, 2);
    EXPECT_EQ(upperWords + other, static_cast<int>(MessageCatalogue::size()));
    EXPECT_EQ(std::wstring(MessageCatalogue::key(0)), L"ALLOW_SERVICE_INSTALL");
    EXPECT_EQ(std::wstring(MessageCatalogue::key(MessageCatalogue::size() - 1)), L"TOTAL");
    EXPECT_EQ(english(L"menus.menuPrincipal.download"), L"Download");
    EXPECT_EQ(english(L"test_tag_toremove"), L"hello you");
}

TEST(MessageCatalogue, FamiliesHaveTheirSizes)
{
    // Lost, doubled or misplaced rows show up as a family of the wrong size.
    const std::map<std::wstring, int> expected = {
        {L"APP_", 7},
        {L"BCKP_", 75},
        {L"QT_BACKUP_BCKP_", 242}, // with the name rule's two: too long, control character
        {L"QT_BCKP_", 69},  // with the online offer's "QT_BCKP_ONLINE_XW_ACTIVATE_NOW"
        {L"QT_OB_", 23},
        {L"QT_QJ_", 76},    // with Open's "QT_QJ_POP_NO_PROGRAM_TO_OPEN", the three that say why an add failed,
                            // the ten of the questions on taken names ("QT_QJ_CLASH_", "..._CLASH..."),
                            // the sixteen of damaged vaults ("QT_QJ_DAMAGE_"), a folder partly added and
                            // the four of a restore's failures ("QT_QJ_RESTORE_FAILED_", "..._NOT_RESTORED")
        {L"QT_SYNC_", 172}, // with the data folder's four causes
        {L"QT_SYNC_IHM_", 46},
        {L"QT_SYNC_MENU_", 25},
        {L"QT_BACKUP_BACKUPMANAGER_", 7},
        {L"SKYPE_", 10},
    };
    for (const auto& family : expected) {
        int count = 0;
        for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
            count +=
                std::wstring(MessageCatalogue::key(row)).compare(0, family.first.size(), family.first) == 0;
        }
        EXPECT_EQ(count, family.second) << std::string(family.first.begin(), family.first.end());
    }
}

TEST(MessageCatalogue, EveryLanguageAnswersEveryRowInTheSameOrder)
{
    for (const std::wstring& language : kLanguages) {
        for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
            const wchar_t* text = MessageCatalogue::text(language, row);
            ASSERT_NE(text, nullptr);
            ASSERT_NE(text[0], L'\0') << "empty text at row " << row;
        }
    }
    // Until a language has its own texts, it answers English; so does a code we do not know.
    for (const std::wstring& language : {std::wstring(L"fr_FR"), std::wstring(L"xx_YY"), std::wstring()}) {
        EXPECT_STREQ(MessageCatalogue::text(language, rowOf(L"QT_QJ_VAULT_NAME")), L"Vault Name");
    }
}

TEST(MessageCatalogue, RowsOutOfRangeAreRefused)
{
    EXPECT_THROW(MessageCatalogue::key(MessageCatalogue::size()), std::out_of_range);
    EXPECT_THROW(MessageCatalogue::text(L"en_US", MessageCatalogue::size()), std::out_of_range);
}

TEST(MessageCatalogue, ConfigurationRowsAreTheSameInEveryLanguage)
{
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"APP_BACKUP_PATH", L"FILES"},
        {L"APP_DEFAULT_PROFILE_NAME", L"Default"},
        {L"APP_MYBACKUP_PATH", L"My Backup"},
        {L"APP_OPTIONS_PATH", L"qxOptions.xml"},
        {L"APP_REVISIONS_PATH", L".FILES"},
        {L"APP_SNAPSHOT_PATH", L"FILES"},
        {L"APP_SQL_CATALOG_PATH", L"database.db"},
    };
    std::size_t row = 1; // right after ALLOW_SERVICE_INSTALL, in this order
    for (const auto& expected : rows) {
        ASSERT_STREQ(MessageCatalogue::key(row), expected.first);
        for (const std::wstring& language : kLanguages) {
            EXPECT_STREQ(MessageCatalogue::text(language, row), expected.second)
                << expected.second << " in language " << std::string(language.begin(), language.end());
        }
        ++row;
    }
}

TEST(MessageCatalogue, TellingTextsAreExact)
{
    const std::pair<const wchar_t*, std::wstring> cases[] = {
        // no-break space between the words
        {L"QT_BACKUP_BCKP_SETTINGS_PANEL_LEARN_MORE", L"Learn\u00A0More"},
        // trailing tab
        {L"QT_BACKUP_BACKUPMANAGER_INSTALL_DONE_SPEACH",
         L"%MANAGER_PRODUCTNAME% is installed on your computer to ensure automatic and continuous "
         L"backups.\t"},
        // trailing blank
        {L"QT_BACKUP_BACKUPMANAGER_INSTALL_FAILED",
         L"Error while installing %PRODUCTNAME% Manager. Please try again. "},
        {L"QT_QJ_NEED_HINT", L"Need your hint? "},
        // an empty line between two sentences
        {L"QT_BACKUP_BCKP_RESTORE_DESTINATION_ERROR",
         L"No item can be moved into this folder.\r\n\r\nPlease choose another destination folder."},
        // five lines: the second a single blank, the third ending in a blank, the fourth empty
        {L"QT_SYNC_PROFILE_DUPLICATE_WARNING", L"Warning: This profile already exists.\r\n \r\nIf you "
                                               L"continue, you will loose all previous data on "
                                               L"this profile. \r\n\r\nAre you sure you want to continue?"},
        // blank before the line break
        {L"QT_QJ_DRAG_IN_ERROR_URL_NOT_FOUND", L"Sorry, the operation fails. \r\nThe source URL was not "
                                               L"correctly recognized. Please make sure to drop "
                                               L"only files or folders from a file browser."},
        // curly double quotes
        {L"QT_OB_EMAIL_ALREADY_EXIST",
         L"An account with this email address already exists. Please enter another email address.\r\nIf you "
         L"wish to log into an existing account, check the \u201CAlready have an account\u201D box."},
        // curly single quotes, a double blank
        {L"QT_BACKUP_BCKP_ONLINE_DESCRIPTION_WHATISSENTONLINE",
         L"By default, your Local and Online Backup will be the same.  If you wish to change your Online "
         L"Backup "
         L"options, click on \u2018Options\u2019"},
        // trade mark sign and two placeholders of different kinds
        {L"QT_SYNC_UFD_WELCOME_MESSAGE",
         L"Bring your entire PC with you using %PRODUCTNAME%\u2122:\r\n\r\n- Save your files, Outlook email, "
         L"contacts, calendar, etc., to your %KEYNAME% USB drive.\r\n\r\n- Work via %PRODUCTNAME%\u2122 on "
         L"any "
         L"PC, anywhere in the world.\r\n\r\n- Synchronize everything when you get back to your PC."},
        // registered sign
        {L"QT_SYNC_ERROR_MAPI", L"%PRODUCTNAME% could not access %DATASOURCE%\u00AE."},
        // apostrophes and an en dash
        {L"SKYPE_WELCOME_MESSAGE",
         L"Use Skype to call and video call anyone else on Skype for free, anywhere in the world.\r\n\r\nYou "
         L"can also use Skype to call friends and family who don\u2019t have Skype \u2013 reach them on "
         L"their "
         L"landlines or cell phones at amazingly low rates.\r\n\r\nIt\u2019s easy, fast and secure."},
        // backslashes and a straight double quote
        {L"QT_SYNC_MAIN_PASSWORD_PROFILENAMEEMPTY", L"A profile name cannot be empty nor contain any of the "
                                                    L"following characters: \\ / : * ? \" < > \\."},
        // positional placeholders and a lone percent sign stay as written
        {L"QT_BCKP_ONLINE_SIZE_ESTIMATOR", L"You are using %1 of your %2 online account"},
        {L"QT_SYNC_OPTION_FORCAST_ABOUT", L"%PRODUCTNAME% will use about %d MB"},
        {L"QT_DESKTOP_MARKETNOTIF_ONLINE_QUOTA_WARNING",
         L"You are currently using more than 80% of your online disk space. Click here to buy extra "
         L"storage."},
        // short texts whose keys do not spell them
        {L"QT_BACKUP_BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED", L"View Summary"},
        {L"BCKP_BACKUP_PANEL_BACKUP_INTERRUPTED", L"Backup Interrupted"},
        {L"BCKP_ADVANCED_SETTINGS_PANEL_SIZE_FILTER_1GB", L"1GB"},
        {L"QT_SYNC_SETUP_STEP2", L"EULA"},
        // shown only for an NTFS drive mounted read-only, on whatever system
        {L"QT_BACKUP_BCKP_STARTUP_MAC_ON_NTFS",
         L"You are launching the application from an NTFS drive that is mounted read-only: this system "
         L"cannot write on that NTFS drive. Mount the drive with write access, format it in FAT32 or exFAT, "
         L"or use another device."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english(c.first), c.second) << std::string(c.first, c.first + wcslen(c.first));
    }
}

TEST(MessageCatalogue, TextsFollowTheCatalogueRules)
{
    int multiLine = 0, endsInTab = 0;
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        const std::wstring text = MessageCatalogue::text(L"en_US", row);
        EXPECT_FALSE(text.empty());
        // Line breaks are CR LF pairs, never a bare CR or LF.
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'\n') {
                EXPECT_TRUE(i > 0 && text[i - 1] == L'\r') << "bare LF at row " << row;
            } else if (text[i] == L'\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == L'\n') << "bare CR at row " << row;
            }
        }
        multiLine += text.find(L"\r\n") != std::wstring::npos;
        endsInTab += text.back() == L'\t';
        EXPECT_EQ(text.find(L"$("), std::wstring::npos) << "row " << row;
    }
    // With Open's "QT_QJ_POP_NO_PROGRAM_TO_OPEN", four questions on taken names and the data folder's four
    // causes.
    EXPECT_EQ(multiLine, 31);
    EXPECT_EQ(endsInTab, 1);
}

TEST(MessageCatalogue, NamedPlaceholdersAreExactlyWhereTheyBelong)
{
    // A placeholder in the wrong text would put a product or partner name
    // where none is expected; these are all the texts that carry each one.
    const std::map<std::wstring, std::set<std::wstring>> expected = {
        {L"PRODUCTNAME",
         {L"BCKP_INSTALLER_APP_IS_INSTALLED",
          L"QT_BACKUP_BACKUPMANAGER_INSTALL_DONE_TITLE",
          L"QT_BACKUP_BACKUPMANAGER_INSTALL_FAILED",
          L"QT_BACKUP_BCKP_LH_VERIFY_BACKUP",
          L"QT_BACKUP_BCKP_NOTIFICATION_MINIMIZE",
          L"QT_BACKUP_BCKP_POP_INSTALL_FAILED",
          L"QT_BACKUP_BCKP_PROFILE_IMPORT_PROFILE_HELP",
          L"QT_BACKUP_TOOLTIP_SILENT_BACKUP",
          L"QT_OB_WELCOME_2",
          L"QT_PROXY_LABEL",
          L"QT_SERVICE_COREL_MSG",
          L"QT_SHARING_POPUP_TITLE",
          L"QT_SHARING_TOOLTIP",
          L"QT_QJ_MANAGER_TOOLTIP",
          L"QT_SYNC_DATA_FOLDER_MISSING",
          L"QT_SYNC_DATA_FOLDER_NOT_WRITABLE",
          L"QT_SYNC_DATA_FOLDER_READ_ONLY",
          L"QT_SYNC_DATA_FOLDER_UNREADABLE",
          L"QT_SYNC_ERROR_MAPI",
          L"QT_SYNC_ERROR_PROFILE_NOT_CREATED",
          L"QT_SYNC_EXCHANGE_2003_NOTSUPPORTED",
          L"QT_SYNC_IHM_ALREADY_LAUNCHED",
          L"QT_SYNC_IHM_DIALOG_HIDE",
          L"QT_SYNC_IHM_DIALOG_SHOW",
          L"QT_SYNC_INIT_CONFIRMATION",
          L"QT_SYNC_INIT_QUESTION",
          L"QT_SYNC_INSTALL_QUESTION",
          L"QT_SYNC_NOTENOUGHSPACE",
          L"QT_SYNC_OPTIONS_AUTOSECUREBROWSING",
          L"QT_SYNC_OPTIONS_CHECK_AUTOSYNC",
          L"QT_SYNC_OPTIONS_CHECK_WALLPAPER",
          L"QT_SYNC_OPTION_FORCAST_ABOUT",
          L"QT_SYNC_OPTION_FORECAST_BETWEEN",
          L"QT_SYNC_OPTION_FORECAST_LESS",
          L"QT_SYNC_SHOULD_UPDATE",
          L"QT_SYNC_UFD_WELCOME_MESSAGE",
          L"QT_SYNC_UNINSTALL_REMOVEDATA",
          L"SERVICE_INTERNET_CONN_MISS"}},
        {L"MANAGER_PRODUCTNAME",
         {L"QT_BACKUP_BACKUPMANAGER_INSTALL_DONE_SPEACH", L"QT_BACKUP_BACKUPMANAGER_INSTALL_SPEACH",
          L"QT_LH_BACKUP_MANAGER", L"QT_MANAGER_CLOSE_BEFORE_UNINSTALL", L"QT_MANAGER_UNINSTALLING",
          L"QT_QJ_MANAGER_TOOLTIP", L"QT_QJ_QJMANAGER_INSTALL_SPEACH", L"QT_QJ_QJMANAGER_UNINSTALL_SPEACH"}},
        {L"APPLICATION_NAME", {L"BCKP_INSTALLER_APP_IS_RUNNING"}},
        {L"CUSTOMERNAME", {L"QT_BCKP_OPTIN_PARTNER", L"QT_BCKP_PARTNER_PRIVACY_POLICY"}},
        {L"DATASOURCE", {L"QT_SYNC_ERROR_MAPI", L"QT_SYNC_MENU_OPTIONS_OUTLOOK"}},
        {L"KEYNAME", {L"QT_SYNC_UFD_WELCOME_MESSAGE"}},
    };
    std::map<std::wstring, std::set<std::wstring>> found;
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        for (const std::wstring& name : placeholders(MessageCatalogue::text(L"en_US", row))) {
            found[name].insert(MessageCatalogue::key(row));
        }
    }
    EXPECT_EQ(found, expected);
}
