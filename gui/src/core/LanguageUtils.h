#pragma once
// The program's 19 interface languages and their names: the program's own
// numbers (ELanguageDef), the two-letter upper-case codes kept as the
// current language and handed to the engine ("EN", "GE", "SC", ...), locale
// names ("en_US"), Qt locales, the smart-drive launcher's language numbers
// (Windows language identifiers) and a second numbering (ELanguageDefPIM).
//
// Pure computation, no state, any thread; but interfaceLanguage(), which
// reads the application services' choice on the GUI thread. Locale names are written as the
// engine's catalogue names them, odd ones included ("cs_CS", "sv_SV",
// "ar_AR", "no_NO"). Dates are written with the C locale, so "am"/"pm" never
// follow the system's language.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <array>
#include <utility>

namespace qx {
namespace core {

enum ELanguageDef {
    LANG_EN = 0,
    LANG_CS = 1,
    LANG_DA = 2,
    LANG_GE = 3,
    LANG_NL = 4,
    LANG_ES = 5,
    LANG_FR = 6,
    LANG_IT = 7,
    LANG_NO = 8,
    LANG_PL = 9,
    LANG_PT = 10,
    LANG_RU = 11,
    LANG_SV = 12,
    LANG_TR = 13,
    LANG_AR = 14,
    LANG_SC = 15,
    LANG_ZH = 16,
    LANG_JP = 17,
    LANG_KO = 18
};

// 10 names no language.
enum ELanguageDefPIM {
    PIM_EN = 1,
    PIM_FR = 2,
    PIM_ES = 3,
    PIM_IT = 4,
    PIM_SC = 5,
    PIM_JP = 6,
    PIM_GE = 7,
    PIM_ZH = 8,
    PIM_AR = 9,
    PIM_DA = 11,
    PIM_KO = 12,
    PIM_RU = 13,
    PIM_PT = 14,
    PIM_NL = 15,
    PIM_NO = 16,
    PIM_PL = 17,
    PIM_SV = 18,
    PIM_TR = 19,
    PIM_CS = 20
};

// A Windows language identifier, as the smart-drive launcher publishes it
// (in decimal) in the environment variable "Q9_ENV_LANGUAGE".
typedef int Q9LanguageDef;

// Each language's name in its own language (UTF-8), in the order of the
// values; the language selector lists them in this order.
extern const std::array<std::pair<const char*, ELanguageDef>, 19> static_language_mapping;

class LanguageUtils {
  public:
    // The text upper-cased as a whole, compared with the 23 accepted codes
    // ("DE" and "GE", "NN", "NB" and "NO", "JA" and "JP" included); any other
    // text, locale names and the empty text included, is English.
    static ELanguageDef stringToLangue(const QString& code);
    // The canonical code; a value outside 0..18 gives "EN".
    static QString langueToString(ELanguageDef language);
    // The locale name of one of the 23 codes, compared as given (a
    // lower-case code is not recognised); any other text gives "en_US".
    static QString stringToISOLangueString(const QString& code);
    // A Qt locale of the language with no particular country.
    static QLocale stringToLocale(const QString& code);
    static ELanguageDef q9ToLangue(Q9LanguageDef language);
    static ELanguageDefPIM langueToPIM(ELanguageDef language);
    static ELanguageDef PIMToLangue(ELanguageDefPIM language);
    // "MM/dd/yyyy - hh:mm:ss ap" in English (and for unknown codes),
    // "yyyy/MM/dd - hh:mm:ss" in the Chinese languages and Japanese,
    // "dd/MM/yyyy - hh:mm:ss" in every other language.
    static QString convertDateInLanguage(const QDateTime& dateTime, const QString& code);
    // The language the interface is shown in (AppActionController::
    // getLanguage()); empty before one is chosen or without the services.
    static QString interfaceLanguage();

  private:
    LanguageUtils() = delete;
};

} // namespace core
} // namespace qx
