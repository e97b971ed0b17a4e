// The language tables: every accepted code through both code functions, the
// canonical codes, the launcher and PIM numberings, Qt locales, and dates
// written the same whatever the default locale.
#include "support/QxTest.h"

#include "core/LanguageUtils.h"

#include <QTest>

using qx::core::ELanguageDef;
using qx::core::ELanguageDefPIM;
using qx::core::LanguageUtils;

// Checks the conversions of LanguageUtils against tables written out by hand: text codes to
// language values and locale names, those values to codes and PIM numbers, launcher numbers, Qt
// locales and date text. A slot ending in _data fills the rows for the slot of the same name,
// which QtTest runs once per row and which reads its columns by name with QFETCH. Expected
// languages are plain integers, 0 to 18, so reordering ELanguageDef makes these tests fail. The
// tests need no fixture and no order; the date test alone changes process-wide state, the default
// QLocale, and puts it back.
class LanguageUtilsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyAcceptedCode_data();
    void everyAcceptedCode();
    void canonicalCodes();
    void languageNamesInTheirOwnLanguage();
    void launcherLanguages_data();
    void launcherLanguages();
    void pimNumbering();
    void qtLocales_data();
    void qtLocales();
    void datesUnderAFrenchDefaultLocale_data();
    void datesUnderAFrenchDefaultLocale();
};

void LanguageUtilsTest::everyAcceptedCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("locale");
    // 23 codes cover 19 values because some languages accept several: DE and GE both give 3, NN,
    // NB and NO give 8, JA and JP give 17. An alias must share both the value and the locale name
    // of its language.
    const struct {
        const char* code;
        int language;
        const char* locale;
    } rows[] = {
        {"EN", 0, "en_US"},  {"CS", 1, "cs_CS"},  {"DA", 2, "da_DK"},  {"DE", 3, "de_DE"},  {"GE", 3, "de_DE"},
        {"NL", 4, "nl_NL"},  {"ES", 5, "es_ES"},  {"FR", 6, "fr_FR"},  {"IT", 7, "it_IT"},  {"NN", 8, "no_NO"},
        {"NB", 8, "no_NO"},  {"NO", 8, "no_NO"},  {"PL", 9, "pl_PL"},  {"PT", 10, "pt_PT"}, {"RU", 11, "ru_RU"},
        {"SV", 12, "sv_SV"}, {"TR", 13, "tr_TR"}, {"AR", 14, "ar_AR"}, {"SC", 15, "zh_CN"}, {"ZH", 16, "zh_TW"},
        {"JA", 17, "ja_JP"}, {"JP", 17, "ja_JP"}, {"KO", 18, "ko_KR"},
    };
    // The code doubles as the row name, so a failure report says which code broke.
    for (const auto& row : rows)
        QTest::newRow(row.code) << QString(row.code) << row.language << QString(row.locale);
}

void LanguageUtilsTest::everyAcceptedCode()
{
    QFETCH(QString, code);
    QFETCH(int, language);
    QFETCH(QString, locale);
    // Upper-cased as a whole for the language...
    QCOMPARE(int(LanguageUtils::stringToLangue(code)), language);
    QCOMPARE(int(LanguageUtils::stringToLangue(code.toLower())), language);
    // First letter kept, the rest lowered: "FR" becomes "Fr", which must still give 6.
    const QString mixed = code.left(1) + code.mid(1).toLower();
    QCOMPARE(int(LanguageUtils::stringToLangue(mixed)), language);
    // ...but compared as given for the locale name.
    QCOMPARE(LanguageUtils::stringToISOLangueString(code), locale);
    // The two functions differ on purpose of this check: "fr" is French (6) for stringToLangue but
    // gets the "en_US" fallback here. Callers that want the locale name must pass the code in
    // upper case.
    QCOMPARE(LanguageUtils::stringToISOLangueString(code.toLower()), QString("en_US"));
}

void LanguageUtilsTest::canonicalCodes()
{
    // Position is the language value. Where a language has aliases, this table fixes the one that
    // is written: 3 gives "GE", 8 gives "NO" and 17 gives "JP".
    const char* const codes[] = {"EN", "CS", "DA", "GE", "NL", "ES", "FR", "IT", "NO", "PL",
                                 "PT", "RU", "SV", "TR", "AR", "SC", "ZH", "JP", "KO"};
    for (int value = 0; value < 19; ++value) {
        const QString code = LanguageUtils::langueToString(ELanguageDef(value));
        QCOMPARE(code, QString(codes[value]));
        // Value to code to value is lossless. The other direction is not for an alias: "DE" gives
        // 3, and 3 gives "GE".
        QCOMPARE(int(LanguageUtils::stringToLangue(code)), value);
    }
    // 19 is one past the last language and -1 one before the first; both must fall back to English
    // and not read outside a table.
    QCOMPARE(LanguageUtils::langueToString(ELanguageDef(19)), QString("EN"));
    QCOMPARE(LanguageUtils::langueToString(ELanguageDef(-1)), QString("EN"));
    // Only whole two-letter codes count.
    for (const char* other : {"", "en_US", "fr_FR", "FRA", "F", "XX", " FR"}) {
        // Nothing is trimmed or cut down to fit: " FR" and "FRA" are unknown. "fr_FR" is unknown
        // too, so a result of stringToISOLangueString cannot be fed back in as a code.
        QCOMPARE(int(LanguageUtils::stringToLangue(other)), 0);
        QCOMPARE(LanguageUtils::stringToISOLangueString(other), QString("en_US"));
    }
}

void LanguageUtilsTest::languageNamesInTheirOwnLanguage()
{
    const char* const names[] = {"English",  "Čeština", "Dansk",   "Deutsch", "Nederlands", "Español", "Français",
                                 "Italiano", "Norsk",   "Polski",  "Português", "Русский",  "Svensk",  "Türkçe",
                                 "العربية",  "简体中文", "繁體中文", "日本語",   "한국어"};
    // The size is checked before the loop because a failed QCOMPARE leaves the function, so the
    // indexing below stays within 0 to 18.
    QCOMPARE(int(qx::core::static_language_mapping.size()), 19);
    for (int value = 0; value < 19; ++value) {
        QCOMPARE(QString::fromUtf8(qx::core::static_language_mapping[value].first), QString::fromUtf8(names[value]));
        // Each entry's value equals its position, so the table can be indexed directly by a
        // language value. Inserting or sorting entries would break that.
        QCOMPARE(int(qx::core::static_language_mapping[value].second), value);
    }
}

void LanguageUtilsTest::launcherLanguages_data()
{
    QTest::addColumn<int>("q9");
    QTest::addColumn<int>("language");
    QTest::newRow("German") << 1031 << 3;
    QTest::newRow("Spanish 1034") << 1034 << 5;
    // Two launcher numbers, 1034 and 3082, lead to the same Spanish value, so this mapping cannot
    // be reversed.
    QTest::newRow("Spanish 3082") << 3082 << 5;
    QTest::newRow("French") << 1036 << 6;
    QTest::newRow("Italian") << 1040 << 7;
    QTest::newRow("Japanese") << 1041 << 17;
    QTest::newRow("Simplified Chinese") << 2052 << 15;
    QTest::newRow("English 1033") << 1033 << 0;
    // Korean has its own language value, 18, but its launcher number is not mapped and falls back
    // to English.
    QTest::newRow("Korean not known") << 1042 << 0;
    QTest::newRow("zero") << 0 << 0;
    // The French number with its sign flipped must give 0, not 6: the sign is not dropped.
    QTest::newRow("negative") << -1036 << 0;
}

void LanguageUtilsTest::launcherLanguages()
{
    QFETCH(int, q9);
    QFETCH(int, language);
    QCOMPARE(int(LanguageUtils::q9ToLangue(q9)), language);
}

void LanguageUtilsTest::pimNumbering()
{
    // Indexed by ELanguageDef.
    const int pim[] = {1, 20, 11, 7, 15, 3, 2, 4, 16, 17, 14, 13, 18, 19, 9, 5, 8, 6, 12};
    // PIM numbers follow another order: German is 3 here and 7 there, Czech is 1 here and 20
    // there. Casting one enum to the other would pick the wrong language.
    for (int value = 0; value < 19; ++value) {
        QCOMPARE(int(LanguageUtils::langueToPIM(ELanguageDef(value))), pim[value]);
        // Every PIM value that names a language comes back through both.
        QCOMPARE(int(LanguageUtils::langueToPIM(LanguageUtils::PIMToLangue(ELanguageDefPIM(pim[value])))),
                 pim[value]);
        // The way back must be exact as well, which makes the mapping one to one: 3 gives 7, and 7
        // gives 3.
        QCOMPARE(int(LanguageUtils::PIMToLangue(ELanguageDefPIM(pim[value]))), value);
    }
    QCOMPARE(int(LanguageUtils::langueToPIM(ELanguageDef(19))), 1);
    QCOMPARE(int(LanguageUtils::langueToPIM(ELanguageDef(-1))), 1);
    // The table above uses 1 to 20 except 10, so this tries the gap, both outer edges and a
    // negative number; all fall back to English.
    for (int unnamed : {0, 10, 21, -2})
        QCOMPARE(int(LanguageUtils::PIMToLangue(ELanguageDefPIM(unnamed))), 0);
}

void LanguageUtilsTest::qtLocales_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("qtLanguage");
    QTest::newRow("EN") << "EN" << int(QLocale::English);
    // A lower-case code among upper-case ones: unlike stringToISOLangueString, stringToLocale
    // accepts "cs".
    QTest::newRow("cs") << "cs" << int(QLocale::Czech);
    QTest::newRow("DA") << "DA" << int(QLocale::Danish);
    QTest::newRow("DE") << "DE" << int(QLocale::German);
    QTest::newRow("NL") << "NL" << int(QLocale::Dutch);
    QTest::newRow("ES") << "ES" << int(QLocale::Spanish);
    QTest::newRow("FR") << "FR" << int(QLocale::French);
    QTest::newRow("IT") << "IT" << int(QLocale::Italian);
    QTest::newRow("NB") << "NB" << int(QLocale::NorwegianBokmal);
    QTest::newRow("PL") << "PL" << int(QLocale::Polish);
    QTest::newRow("PT") << "PT" << int(QLocale::Portuguese);
    QTest::newRow("RU") << "RU" << int(QLocale::Russian);
    QTest::newRow("SV") << "SV" << int(QLocale::Swedish);
    QTest::newRow("TR") << "TR" << int(QLocale::Turkish);
    QTest::newRow("AR") << "AR" << int(QLocale::Arabic);
    // SC and ZH share one Qt language. As the test compares language() alone, it does not tell
    // simplified from traditional Chinese.
    QTest::newRow("SC") << "SC" << int(QLocale::Chinese);
    QTest::newRow("ZH") << "ZH" << int(QLocale::Chinese);
    QTest::newRow("JA") << "JA" << int(QLocale::Japanese);
    QTest::newRow("KO") << "KO" << int(QLocale::Korean);
    QTest::newRow("unknown") << "xx" << int(QLocale::English);
}

void LanguageUtilsTest::qtLocales()
{
    QFETCH(QString, code);
    QFETCH(int, qtLanguage);
    QCOMPARE(int(LanguageUtils::stringToLocale(code).language()), qtLanguage);
}

void LanguageUtilsTest::datesUnderAFrenchDefaultLocale_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // Chosen so that mistakes show: 14 differs from its 12-hour form 02, and the minute and second
    // need a leading zero. The date used with it, 5 March, reads differently when day and month
    // are swapped.
    const QTime afternoon(14, 7, 9);
    QTest::newRow("EN afternoon") << "EN" << afternoon << "03/05/2011 - 02:07:09 pm";
    QTest::newRow("EN morning") << "EN" << QTime(9, 5, 0) << "03/05/2011 - 09:05:00 am";
    // Noon stays 12 in the 12-hour form and is pm, not 00.
    QTest::newRow("EN noon") << "EN" << QTime(12, 0, 1) << "03/05/2011 - 12:00:01 pm";
    // "en_US" is a locale name and not an accepted code, so it takes the English layout through
    // the fallback.
    QTest::newRow("unknown counts as EN") << "en_US" << afternoon << "03/05/2011 - 02:07:09 pm";
    QTest::newRow("JP") << "JP" << afternoon << "2011/03/05 - 14:07:09";
    QTest::newRow("SC") << "SC" << afternoon << "2011/03/05 - 14:07:09";
    QTest::newRow("ZH") << "ZH" << afternoon << "2011/03/05 - 14:07:09";
    QTest::newRow("FR") << "FR" << afternoon << "05/03/2011 - 14:07:09";
    // Korean gets the day-first layout, unlike JP, SC and ZH, which put the year first.
    QTest::newRow("KO") << "KO" << afternoon << "05/03/2011 - 14:07:09";
    QTest::newRow("GE") << "GE" << afternoon << "05/03/2011 - 14:07:09";
}

void LanguageUtilsTest::datesUnderAFrenchDefaultLocale()
{
    QFETCH(QString, code);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // A default-constructed QLocale copies the current default, which is what has to be restored
    // later.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString written = LanguageUtils::convertDateInLanguage(QDateTime(QDate(2011, 3, 5), time), code);
    // Restored before the comparison: a failed QCOMPARE returns at once and would leave French as
    // the default for the tests that follow.
    QLocale::setDefault(before);
    QCOMPARE(written, text);
}

QX_TEST_CLASS(LanguageUtilsTest)
#include "LanguageUtilsTest.moc"
