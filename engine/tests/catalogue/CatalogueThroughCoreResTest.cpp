// The catalogue as the engine reads it: through the configuration service,
// next to the configuration table, with references resolved and the language
// switched. CoreRes state is put back after every test (CoreResTest).
#include "coreres/ConfigurationTable.h"
#include "coreres/CoreResFixture.h"
#include "translator/MessageCatalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using qx::coreres::ConfigurationTable;
using qx::coreres::CoreRes;
using qx::translator::AbstractTranslator;
using qx::translator::MessageCatalogue;

namespace {

const std::vector<std::wstring> kLanguages = {
    L"en_US", L"ar_AR", L"cs_CS", L"da_DK", L"de_DE", L"es_ES", L"fr_FR", L"it_IT", L"ja_JP", L"ko_KR",
    L"nl_NL", L"no_NO", L"pl_PL", L"pt_PT", L"ru_RU", L"sv_SV", L"tr_TR", L"zh_CN", L"zh_TW"};

// The system factory, keeping the last translator it built for each language
// so a test can ask that translator itself what it is.
class RecordingFactory : public qx::translator::ITranslatorFactory {
  public:
    std::shared_ptr<qx::translator::ITranslator> create(const std::wstring& language,
                                                        const qx::translator::KeyMap& configuration) override
    {
        std::shared_ptr<qx::translator::ITranslator> made = system_.create(language, configuration);
        std::lock_guard<std::mutex> lock(mutex_);
        built_[language] = made;
        return made;
    }

    std::shared_ptr<qx::translator::ITranslator> built(const std::wstring& language)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = built_.find(language);
        return it == built_.end() ? nullptr : it->second;
    }

  private:
    qx::translator::TranslatorFactory system_;
    std::mutex mutex_;
    std::map<std::wstring, std::shared_ptr<qx::translator::ITranslator>> built_;
};

class CatalogueThroughCoreRes : public CoreResTest {};

} // namespace

TEST(CatalogueAndConfiguration, NoCatalogueKeyIsAConfigurationKey)
{
    // A shared key would never show its catalogue text: the configuration row wins.
    std::set<std::wstring> catalogue;
    for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
        catalogue.insert(MessageCatalogue::key(row));
    }
    ASSERT_EQ(catalogue.size(), MessageCatalogue::size());
    std::size_t generic = 0, rows = 0;
    for (std::size_t i = 0; i < ConfigurationTable::size(); ++i) {
        const qx::coreres::ConfigurationEntry& entry = ConfigurationTable::entry(i);
        (entry.generic ? generic : rows) += 1;
        EXPECT_EQ(catalogue.count(entry.key), 0u)
            << "\"" << qx::tools::narrow(entry.key) << "\" is both a configuration and a catalogue key";
    }
    // Both levels of the table were looked at.
    EXPECT_GT(generic, 0u);
    EXPECT_GT(rows, 0u);
}

TEST_F(CatalogueThroughCoreRes, ProductNamesAreResolvedForTheProductLine)
{
    struct {
        const wchar_t* branding;
        const wchar_t* key;
        std::wstring expected;
    } const cases[] = {
        {L"MORVANEONLINE", L"BCKP_INSTALLER_APP_IS_INSTALLED",
         L"Orbeli\u2122 Backup is already installed on this computer, please remove it before retry."},
        {L"MORVANEONLINE", L"QT_QJ_QJMANAGER_INSTALL_SPEACH", L"Install Orbeli\u2122 Backup Manager"},
        // Two different names in one text.
        {L"MORVANEONLINE", L"QT_QJ_MANAGER_TOOLTIP",
         L"Orbeli\u2122 Backup Manager will be installed on your computer to ensure that Orbeli\u2122 Backup "
         L"launches automatically when you reinsert the drive into your computer."},
        {L"MORVANEONLINE", L"BCKP_INSTALLER_APP_IS_RUNNING",
         L"MorvaneBackup.app is running. Please Close it."},
        // A positional placeholder stays for the caller to fill.
        {L"MORVANEONLINE", L"QT_SYNC_OPTION_FORCAST_ABOUT", L"Orbeli\u2122 Backup will use about %d MB"},
        {L"BRELLON", L"BCKP_INSTALLER_APP_IS_INSTALLED",
         L"Brellon Backup is already installed on this computer, please remove it before retry."},
        {L"BRELLON", L"QT_QJ_QJMANAGER_INSTALL_SPEACH", L"Install Brellon Backup Manager"},
    };
    tag(L"APPALIAS", L"BACKUP"); // the backup application, as its edition sets it
    for (const auto& c : cases) {
        CoreRes::setBranding(c.branding);
        EXPECT_EQ(u8(tr(c.key)), u8(c.expected)) << u8(c.key) << " for " << u8(c.branding);
    }
}

TEST_F(CatalogueThroughCoreRes, EveryLanguageGetsItsOwnTranslatorHoldingEveryKey)
{
    auto factory = std::make_shared<RecordingFactory>();
    CoreRes::setTranslatorFactory(factory);
    tag(L"APPALIAS", L"BACKUP");
    for (const std::wstring& language : kLanguages) {
        SCOPED_TRACE(u8(language));
        CoreRes::setLanguage(language);
        EXPECT_EQ(CoreRes::getLanguage(), language);
        // The first lookup builds the language's translator.
        EXPECT_NE(tr(L"PRODUCTNAME"), unknown());
        const auto translator = std::dynamic_pointer_cast<AbstractTranslator>(factory->built(language));
        ASSERT_TRUE(translator) << "no translator was built for the language";
        EXPECT_EQ(translator->getLanguage(), language);
        int missing = 0;
        for (std::size_t row = 0; row < MessageCatalogue::size(); ++row) {
            const std::wstring key = MessageCatalogue::key(row);
            // The language's own table, not the English fallback of CoreRes.
            missing += translator->translate(key) == unknown();
            missing += tr(key) == unknown();
        }
        EXPECT_EQ(missing, 0);
    }
}
