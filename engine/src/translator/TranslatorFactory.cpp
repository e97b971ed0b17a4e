/*
 * Maps a locale code to a freshly built translator through a constant table of codes and function
 * pointers. create() scans the table in order, calls the matching row's function with the
 * configuration, and builds the English translator when no row matches. A new language needs its
 * class, its include and a row here.
 */
#include "translator/TranslatorFactory.h"

#include "dbg/Log.h"
#include "translator/Translator_ar_AR.h"
#include "translator/Translator_cs_CS.h"
#include "translator/Translator_da_DK.h"
#include "translator/Translator_de_DE.h"
#include "translator/Translator_en_US.h"
#include "translator/Translator_es_ES.h"
#include "translator/Translator_fr_FR.h"
#include "translator/Translator_it_IT.h"
#include "translator/Translator_ja_JP.h"
#include "translator/Translator_ko_KR.h"
#include "translator/Translator_nl_NL.h"
#include "translator/Translator_no_NO.h"
#include "translator/Translator_pl_PL.h"
#include "translator/Translator_pt_PT.h"
#include "translator/Translator_ru_RU.h"
#include "translator/Translator_sv_SV.h"
#include "translator/Translator_tr_TR.h"
#include "translator/Translator_zh_CN.h"
#include "translator/Translator_zh_TW.h"

namespace qx {
namespace translator {

namespace {

// The signature is the same whatever T is, so each instantiation's address fits the create pointer
// of a Catalogue row; the result converts to the interface pointer on return.
template <class T> std::shared_ptr<ITranslator> make(const KeyMap& configuration)
{
    return std::make_shared<T>(configuration);
}

struct Catalogue {
    const wchar_t* code;
    std::shared_ptr<ITranslator> (*create)(const KeyMap&);
};

// The codes are the catalogue's own locale forms, not the usual ones
// ("cs_CS", "sv_SV", "ar_AR", "no_NO").
const Catalogue kCatalogues[] = {
    {L"en_US", &make<Translator_en_US>}, {L"ar_AR", &make<Translator_ar_AR>},
    {L"cs_CS", &make<Translator_cs_CS>}, {L"da_DK", &make<Translator_da_DK>},
    {L"nl_NL", &make<Translator_nl_NL>}, {L"fr_FR", &make<Translator_fr_FR>},
    {L"de_DE", &make<Translator_de_DE>}, {L"it_IT", &make<Translator_it_IT>},
    {L"ja_JP", &make<Translator_ja_JP>}, {L"ko_KR", &make<Translator_ko_KR>},
    {L"no_NO", &make<Translator_no_NO>}, {L"pl_PL", &make<Translator_pl_PL>},
    {L"pt_PT", &make<Translator_pt_PT>}, {L"ru_RU", &make<Translator_ru_RU>},
    {L"zh_CN", &make<Translator_zh_CN>}, {L"es_ES", &make<Translator_es_ES>},
    {L"sv_SV", &make<Translator_sv_SV>}, {L"zh_TW", &make<Translator_zh_TW>},
    {L"tr_TR", &make<Translator_tr_TR>},
};

} // namespace

std::shared_ptr<ITranslator> TranslatorFactory::create(const std::wstring& language,
                                                       const KeyMap& configuration)
{
    QX_LOG_FUNCTION(log);
    for (const Catalogue& catalogue : kCatalogues) {
        // "de_DE" stops at the seventh row, while "de" or an empty text runs through the whole
        // table.
        if (language == catalogue.code) {
            return catalogue.create(configuration);
        }
    }
    // The requested code is not passed on, so this translator's getLanguage() answers "en_US" even
    // when "xx_XX" was asked for.
    return make<Translator_en_US>(configuration);
}

} // namespace translator
} // namespace qx
