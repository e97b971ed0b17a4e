#pragma once
// CoreRes holds process-wide state: every test starts from the state at
// load (language "en_US", BRANDING "MORVANEONLINE", the system factory) and
// puts it back, removing the meta tags it set through tag().

#include "coreres/CoreRes.h"
#include "tools/Strings.h"
#include "translator/AbstractTranslator.h"
#include "translator/TranslatorFactory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

class CoreResTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override
    {
        for (const std::wstring& t : tags_) {
            qx::coreres::CoreRes::setMetaTag(t, L"");
        }
        reset();
    }

    void tag(const std::wstring& name, const std::wstring& value)
    {
        tags_.insert(name);
        qx::coreres::CoreRes::setMetaTag(name, value);
    }

    static std::wstring tr(const std::wstring& key) { return qx::coreres::CoreRes::translate(key); }
    static std::string u8(const std::wstring& text) { return qx::tools::narrow(text); }

    static const std::wstring& unknown()
    {
        return qx::translator::AbstractTranslator::getUnknownValueStatic();
    }

  private:
    static void reset()
    {
        using qx::coreres::CoreRes;
        CoreRes::setTranslatorFactory(nullptr);
        CoreRes::setLanguage(L"en_US");
        CoreRes::setBranding(L"MORVANEONLINE");
        for (const wchar_t* t : {L"APPALIAS", L"ISQ9", L"PLATFORM", L"CUSTOMERNAME"}) {
            CoreRes::setMetaTag(t, L"");
        }
    }

    std::set<std::wstring> tags_;
};

// A factory over the system one whose translators also hold `extra` texts of
// their language (added after the catalogue, so they never override it), and
// which counts what it builds.
class ExtraTextsFactory : public qx::translator::ITranslatorFactory {
  public:
    typedef std::map<std::wstring, qx::translator::KeyMap> Extras;
    explicit ExtraTextsFactory(Extras extras) : extras_(std::move(extras)) {}

    std::shared_ptr<qx::translator::ITranslator> create(const std::wstring& language,
                                                        const qx::translator::KeyMap& configuration) override
    {
        ++created[language];
        if (language == L"zz_ZZ") {
            return nullptr; // a language this factory has no translator for
        }
        qx::translator::KeyMap table = configuration;
        const auto it = extras_.find(language);
        if (it != extras_.end()) {
            table.insert(it->second.begin(), it->second.end());
        }
        return std::make_shared<qx::translator::AbstractTranslator>(language, table);
    }

    std::map<std::wstring, int> created; // read only when no lookup runs

  private:
    Extras extras_;
};
