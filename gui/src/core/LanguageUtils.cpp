/*
 * Converts between the program's language values, their text codes, locales and the PIM and Q9
 * numberings, and formats dates by language. Two tables carry most of it: kCodes takes the
 * accepted codes to a language, and kLanguages, indexed by that language, gives what belongs to
 * it. Input that matches nothing falls back to English, so the conversions have no error result.
 */
#include "core/LanguageUtils.h"

#include "core/AppActionController.h"

namespace qx {
namespace core {

// The size is fixed at 19: an extra entry would not compile, but a missing one would leave a null
// name at the end.
const std::array<std::pair<const char*, ELanguageDef>, 19> static_language_mapping = {{
    {"English", LANG_EN},
    {"Čeština", LANG_CS},
    {"Dansk", LANG_DA},
    {"Deutsch", LANG_GE},
    {"Nederlands", LANG_NL},
    {"Español", LANG_ES},
    {"Français", LANG_FR},
    {"Italiano", LANG_IT},
    {"Norsk", LANG_NO},
    {"Polski", LANG_PL},
    {"Português", LANG_PT},
    {"Русский", LANG_RU},
    {"Svensk", LANG_SV},
    {"Türkçe", LANG_TR},
    {"العربية", LANG_AR},
    {"简体中文", LANG_SC},
    {"繁體中文", LANG_ZH},
    {"日本語", LANG_JP},
    {"한국어", LANG_KO},
}};

namespace {

// Several codes may share a language, such as DE and GE or NN, NB and NO. The codes are stored in
// upper case, and findCode does not change the case of what it is given.
struct CodeEntry {
    const char* code;
    ELanguageDef language;
};

// Every code accepted on input, canonical or not.
const CodeEntry kCodes[] = {
    {"EN", LANG_EN}, {"CS", LANG_CS}, {"DA", LANG_DA}, {"DE", LANG_GE}, {"GE", LANG_GE}, {"NL", LANG_NL},
    {"ES", LANG_ES}, {"FR", LANG_FR}, {"IT", LANG_IT}, {"NN", LANG_NO}, {"NB", LANG_NO}, {"NO", LANG_NO},
    {"PL", LANG_PL}, {"PT", LANG_PT}, {"RU", LANG_RU}, {"SV", LANG_SV}, {"TR", LANG_TR}, {"AR", LANG_AR},
    {"SC", LANG_SC}, {"ZH", LANG_ZH}, {"JA", LANG_JP}, {"JP", LANG_JP}, {"KO", LANG_KO},
};

// The code here is the one langueToString gives back, so "DE" read and written again becomes "GE".
// Each must also stand in kCodes for the way back to work.
struct LanguageEntry {
    const char* code;
    const char* locale;
    QLocale::Language qtLanguage;
    ELanguageDefPIM pim;
};

// Indexed by ELanguageDef.
const LanguageEntry kLanguages[] = {
    {"EN", "en_US", QLocale::English, PIM_EN},   {"CS", "cs_CS", QLocale::Czech, PIM_CS},
    {"DA", "da_DK", QLocale::Danish, PIM_DA},    {"GE", "de_DE", QLocale::German, PIM_GE},
    {"NL", "nl_NL", QLocale::Dutch, PIM_NL},     {"ES", "es_ES", QLocale::Spanish, PIM_ES},
    {"FR", "fr_FR", QLocale::French, PIM_FR},    {"IT", "it_IT", QLocale::Italian, PIM_IT},
    {"NO", "no_NO", QLocale::NorwegianBokmal, PIM_NO}, {"PL", "pl_PL", QLocale::Polish, PIM_PL},
    {"PT", "pt_PT", QLocale::Portuguese, PIM_PT}, {"RU", "ru_RU", QLocale::Russian, PIM_RU},
    {"SV", "sv_SV", QLocale::Swedish, PIM_SV},   {"TR", "tr_TR", QLocale::Turkish, PIM_TR},
    {"AR", "ar_AR", QLocale::Arabic, PIM_AR},    {"SC", "zh_CN", QLocale::Chinese, PIM_SC},
    {"ZH", "zh_TW", QLocale::Chinese, PIM_ZH},   {"JP", "ja_JP", QLocale::Japanese, PIM_JP},
    {"KO", "ko_KR", QLocale::Korean, PIM_KO},
};

// Taken from the table, so a new row widens the accepted range by itself; the row's position must
// equal its enum value.
const int kLanguageCount = sizeof(kLanguages) / sizeof(kLanguages[0]);

bool isLanguage(int value)
{
    // Guards the table index against values cast from integers outside the enum.
    return value >= 0 && value < kLanguageCount;
}

// The entry of a code compared exactly; null when none.
const CodeEntry* findCode(const QString& code)
{
    for (const CodeEntry& entry : kCodes) {
        if (code == QLatin1String(entry.code))
            return &entry;
    }
    return nullptr;
}

} // namespace

ELanguageDef LanguageUtils::stringToLangue(const QString& code)
{
    // The whole text must match once in upper case: "de" gives LANG_GE, but "de_DE" becomes
    // "DE_DE", matches nothing and gives English.
    const CodeEntry* entry = findCode(code.toUpper());
    return entry ? entry->language : LANG_EN;
}

QString LanguageUtils::langueToString(ELanguageDef language)
{
    return QLatin1String(kLanguages[isLanguage(language) ? language : LANG_EN].code);
}

QString LanguageUtils::stringToISOLangueString(const QString& code)
{
    // The case is not changed here, unlike in stringToLangue: "DE" gives "de_DE", while "de" gives
    // "en_US".
    const CodeEntry* entry = findCode(code);
    return QLatin1String(kLanguages[entry ? entry->language : LANG_EN].locale);
}

QLocale LanguageUtils::stringToLocale(const QString& code)
{
    // The index needs no check, as stringToLangue returns only languages of kCodes or LANG_EN. SC
    // and ZH share QLocale::Chinese and no country is passed, so both give the same locale.
    return QLocale(kLanguages[stringToLangue(code)].qtLanguage, QLocale::AnyCountry);
}

ELanguageDef LanguageUtils::q9ToLangue(Q9LanguageDef language)
{
    // Two values give Spanish, and no value gives LANG_ZH; a language without a case here comes
    // out as English.
    switch (language) {
    case 1031: return LANG_GE;
    case 1034:
    case 3082: return LANG_ES;
    case 1036: return LANG_FR;
    case 1040: return LANG_IT;
    case 1041: return LANG_JP;
    case 2052: return LANG_SC;
    default: return LANG_EN;
    }
}

ELanguageDefPIM LanguageUtils::langueToPIM(ELanguageDef language)
{
    return isLanguage(language) ? kLanguages[language].pim : PIM_EN;
}

ELanguageDef LanguageUtils::PIMToLangue(ELanguageDefPIM language)
{
    // PIM 1 (English) and the unused 10 fall to English with the rest.
    for (int value = 0; value < kLanguageCount; ++value) {
        // Searches the column that langueToPIM reads by index, so both directions rest on the same
        // table; the first matching row wins.
        if (kLanguages[value].pim == language)
            return static_cast<ELanguageDef>(value);
    }
    return LANG_EN;
}

QString LanguageUtils::convertDateInLanguage(const QDateTime& dateTime, const QString& code)
{
    QString pattern;
    // An unknown code takes the English pattern through stringToLangue. There "ap" switches hh to
    // the 12-hour clock, so 14:07:09 is written "02:07:09 pm"; the other patterns keep 14.
    switch (stringToLangue(code)) {
    case LANG_EN: pattern = QStringLiteral("MM/dd/yyyy - hh:mm:ss ap"); break;
    case LANG_SC:
    case LANG_ZH:
    case LANG_JP: pattern = QStringLiteral("yyyy/MM/dd - hh:mm:ss"); break;
    default: pattern = QStringLiteral("dd/MM/yyyy - hh:mm:ss"); break;
    }
    // The C locale keeps the digits and the am/pm text the same whatever the system's locale; only
    // the pattern depends on the language.
    return QLocale::c().toString(dateTime, pattern);
}

QString LanguageUtils::interfaceLanguage()
{
    // Without a controller the result is the empty text, which stringToLangue reads as English.
    const QSharedPointer<AppActionController> controller = AppActionController::getInstance();
    return controller.isNull() ? QString() : controller->getLanguage();
}

} // namespace core
} // namespace qx
