#include "tools/Strings.h"
#include "tools/FileException.h"
#include "tools/InitWpath.h"
#include "tools/TimeTools.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <atomic>
#include <locale>
#include <random>
#include <stdexcept>

namespace {

using qx::tools::narrow;
using qx::tools::widen;

TEST(Narrow, ConvertsValidTextAndReplacesInvalidTextAsAWhole)
{
    struct Case {
        std::wstring in;
        std::string out;
    } cases[] = {
        {L"", ""},
        {L"abc", "abc"},
        {L"\u00e9t\u00e9", "\xC3\xA9t\xC3\xA9"},
        {L"\u20ac \U0001F600", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {L"\uFEFFbom", "\xEF\xBB\xBF"
                       "bom"},
        {std::wstring(L"ab\0cd", 5), "ab"}, // stops at U+0000
        {std::wstring(1, wchar_t(0xD800)), "???"},
        {L"ok" + std::wstring(1, wchar_t(0xDFFF)), "???"},
        {L"ok" + std::wstring(1, wchar_t(0x110000)), "???"},
        {std::wstring(1, wchar_t(-1)), "???"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(narrow(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Widen, ConvertsWellFormedUtf8AndReplacesTheRest)
{
    // The refused rows have plausible lead bytes but break a rule of UTF-8. F4 90 80 80, for
    // instance, would decode to 0x100000 + 0x10000 = 0x110000, one past the last code point. C0 80
    // would decode to zero and must be refused, not taken for the end of the text.
    struct Case {
        std::string in;
        std::wstring out;
    } cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", L"\u00e9"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"\xEF\xBB\xBF"
         "bom",
         L"\uFEFFbom"},
        {std::string("ab\0cd", 5), L"ab"}, // stops at the zero byte
        {"\xC0\x80", L"???"},              // overlong
        {"\xED\xA0\x80", L"???"},          // encoded surrogate
        {"\xF4\x90\x80\x80", L"???"},      // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", L"???"},  // five bytes
        {"price \xE2\x82", L"???"},        // cut off
        {"\x80", L"???"},                  // lone continuation byte
        {"caf\xE9", L"???"},               // Latin-1, not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(widen(c.in), c.out) << testing::PrintToString(c.in);
}

// Long texts go through the heap buffer rather than the stack one.
TEST(NarrowWiden, LongTextsRoundTrip)
{
    std::wstring text;
    // The four characters take 1, 2, 3 and 4 bytes in UTF-8. 5000 rounds use each 1250 times,
    // which makes 12500 bytes.
    for (int i = 0; i < 5000; ++i)
        text += L"a\u00e9\u20ac\U0001F600"[i % 4];
    const std::string bytes = narrow(text);
    EXPECT_EQ(bytes.size(), 1250u * (1 + 2 + 3 + 4));
    EXPECT_EQ(widen(bytes), text);
    // The bad character comes last, so everything converted before it must be dropped as well.
    EXPECT_EQ(narrow(text + std::wstring(1, wchar_t(0xD800))), "???");
}

// Random byte strings, rich in lead and continuation bytes: widen refuses
// exactly what ICU's strict decoder refuses, and decodes the rest alike.
TEST(Widen, AgreesWithIcuOnRandomBytes)
{
    std::mt19937 rng(20240611);
    // The values sit on both sides of the limits UTF-8 sets for lead and second bytes, such as
    // 0x9F and 0xA0 after 0xE0 or 0xED. Zero is left out because widen stops there, while ICU,
    // given a length, would read on and the two would differ.
    const unsigned char pool[] = {'a',  0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                  0xE0, 0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFC, 0xFF};
    // Both bounds of the distribution are inclusive, hence the - 1.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof pool - 1), length(1, 6);
    for (int round = 0; round < 20000; ++round) {
        std::string in;
        for (std::size_t n = length(rng); n > 0; --n)
            in += static_cast<char>(pool[pick(rng)]);

        // Six bytes never decode to more than six UTF-16 units, so 16 leaves room and an overflow
        // cannot pass for a decoding error.
        UChar utf16[16];
        int32_t len16 = 0;
        // ICU functions return at once when the status already holds a failure, so it has to start
        // as U_ZERO_ERROR in each round.
        UErrorCode status = U_ZERO_ERROR;
        u_strFromUTF8(utf16, 16, &len16, in.data(), static_cast<int32_t>(in.size()), &status);
        const std::wstring out = widen(in);
        if (U_FAILURE(status)) {
            EXPECT_EQ(out, L"???") << testing::PrintToString(in);
            continue;
        }
        // ICU decodes to UTF-16, where F0 90 80 80 (U+10000) takes two units, but widen gives one
        // wchar_t. Going on to UTF-32 makes the two comparable.
        UChar32 utf32[16];
        int32_t len32 = 0;
        u_strToUTF32(utf32, 16, &len32, utf16, len16, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        EXPECT_EQ(out, std::wstring(utf32, utf32 + len32)) << testing::PrintToString(in);
    }
}

TEST(PathConversion, RefusesWhatWouldBecomeTheReplacementText)
{
    EXPECT_EQ(qx::tools::narrowPath(L"/tmp/\u00e9"), "/tmp/\xC3\xA9");
    EXPECT_EQ(qx::tools::widenPath("/tmp/\xC3\xA9"), L"/tmp/\u00e9");
    EXPECT_EQ(qx::tools::narrowPath(L"???"), "???"); // a real name stays allowed
    EXPECT_THROW(qx::tools::narrowPath(L"/tmp/" + std::wstring(1, wchar_t(0xD800))),
                 qx::tools::FileException);
    // Stopping at the zero character would give "/tmp/a", the name of a different file. The length
    // 8 is needed to carry the zero and the "b" into the string.
    EXPECT_THROW(qx::tools::narrowPath(std::wstring(L"/tmp/a\0b", 8)), qx::tools::FileException);
    EXPECT_THROW(qx::tools::widenPath("/tmp/caf\xE9"), qx::tools::FileException);
    EXPECT_THROW(qx::tools::widenPath(std::string("/tmp/a\0b", 8)), qx::tools::FileException);
}

TEST(IsEqual, CanonicalEquivalenceIsCaseSensitive)
{
    struct Case {
        std::wstring a, b;
        bool equal;
    } cases[] = {
        {L"\u00e9", L"e\u0301", true}, // precomposed vs decomposed
        {L"Profil \u00e9t\u00e9", L"Profil e\u0301te\u0301", true},
        {L"\u212B", L"\u00C5", true},               // angstrom sign vs A with ring
        {L"\uAC00", L"\u1100\u1161", true},         // Hangul syllable vs jamo
        {L"a\u0301\u0323", L"a\u0323\u0301", true}, // canonical order of marks
        {L"", L"", true},
        {L"a", L"A", false},
        {L"\u00e9", L"\u00c9", false},
        {L"\uFB01", L"fi", false}, // compatibility only
        {L"e", L"e\u0301", false},
        {L"abc", L"abd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qx::tools::isEqual(c.a, c.b), c.equal)
            << testing::PrintToString(c.a) << " / " << testing::PrintToString(c.b);
        // Swapping the arguments checks that the answer does not depend on their order.
        EXPECT_EQ(qx::tools::isEqual(c.b, c.a), c.equal);
    }
}

TEST(EscapeRegEx, EscapesTheTwelveSpecialCharactersOnly)
{
    // The third row holds all twelve characters. The closing ] and } stay as they are, since they
    // are literal once no opening bracket or brace is active.
    struct Case {
        std::wstring in, out;
    } cases[] = {
        {L"a.b", L"a\\.b"},
        {L"]]}}", L"]]}}"},
        {L"\\.[{()*+?|^$", L"\\\\\\.\\[\\{\\(\\)\\*\\+\\?\\|\\^\\$"},
        {L"*.doc", L"\\*\\.doc"},
        {L"", L""},
        {L"\u00e9t\u00e9", L"\u00e9t\u00e9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::tools::escapeRegEx(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(HexaCodings, IntegersBytesAndBack)
{
    // Results are padded to four digits but not cut: 255 gives "00ff", and 74565 (0x12345) keeps
    // its five digits. A negative number shows its 32-bit two's complement form.
    struct IntCase {
        int in;
        std::string out;
    } ints[] = {{0, "0000"}, {255, "00ff"}, {74565, "12345"}, {-1, "ffffffff"}, {0x7fffffff, "7fffffff"}};
    for (const IntCase& c : ints)
        EXPECT_EQ(qx::tools::intToHexaString(c.in), c.out) << c.in;

    // The explicit length is needed because the first byte is zero; without it the string would be
    // empty.
    const std::string bytes("\x00\xff\x10J", 4);
    EXPECT_EQ(qx::tools::stringToHexa(bytes), "00ff104a");
    EXPECT_EQ(qx::tools::hexaToString("00ff104a"), bytes);

    // Odd lengths and non-hexadecimal digits give an empty text, the same answer as for empty
    // input, so a caller cannot tell them apart by the result. "4g" yields nothing, although its
    // first digit is valid.
    struct HexCase {
        std::string in, out;
    } hexes[] = {
        {"4A", "J"}, {"4a", "J"}, {"", ""}, {"ABC", ""}, {"zz", ""}, {"4g", ""},
    };
    for (const HexCase& c : hexes)
        EXPECT_EQ(qx::tools::hexaToString(c.in), c.out) << c.in;
}

TEST(ToTimeT, TimePointsAndIsoTexts)
{
    using namespace boost::posix_time;
    using boost::gregorian::date;
    // Fractions are cut toward zero: half a second before 1970 gives 0, not -1. The value -1 is
    // what not_a_date_time gives.
    struct Case {
        ptime in;
        std::time_t out;
    } cases[] = {
        {ptime(date(1970, 1, 1)), 0},
        {ptime(date(2000, 1, 1)), 946684800},
        {ptime(date(1969, 12, 31), hours(23) + minutes(59) + seconds(59) + millisec(500)), 0},
        {ptime(date(1969, 12, 31), hours(23) + minutes(59) + seconds(58)), -2},
        {ptime(not_a_date_time), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::tools::to_time_t(c.in), c.out) << c.in;

    EXPECT_EQ(qx::tools::to_time_t(std::string("20000101T000000")), 946684800);
    EXPECT_EQ(qx::tools::to_time_t(std::string("20000101T000001.999999")), 946684801);
    EXPECT_EQ(qx::tools::to_time_t(std::string("19691231T235959.5")), 0);
    EXPECT_ANY_THROW(qx::tools::to_time_t(std::string("2000-01-01 00:00:00 garbage")));
    EXPECT_ANY_THROW(qx::tools::to_time_t(std::string("20001301T000000"))); // month 13
}

TEST(Sleep, IsAnInterruptionPoint)
{
    qx::tools::sleep(0);
    qx::tools::sleep(2);

    std::atomic<bool> interrupted(false);
    boost::thread sleeper([&interrupted] {
        try {
            qx::tools::sleep(100000);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    // The request may arrive before the thread has reached sleep. Boost keeps it pending until the
    // next interruption point, so the test does not depend on which comes first.
    sleeper.interrupt();
    // The time limit turns a sleep that ignores interruption into a failed test instead of a hang.
    const bool ended = sleeper.timed_join(boost::posix_time::seconds(60));
    if (!ended)
        sleeper.detach();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(interrupted);
}

// Paths convert as UTF-8 even when the process runs under the "C" locale.
TEST(InitWpath, WidePathsConvertAsUtf8WhateverTheLocale)
{
    const std::locale previous = std::locale::global(std::locale::classic());
    qx::tools::InitWpath again; // a second construction changes nothing and never throws
    const boost::filesystem::path wide(L"/tmp/\u00e9t\u00e9/\U0001F600");
    EXPECT_EQ(wide.string(), "/tmp/\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80");
    const boost::filesystem::path bytes("/tmp/\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(bytes.wstring(), L"/tmp/\u00e9t\u00e9");
    // The global locale belongs to the whole process, so later tests would run under "C" without
    // this. A failed EXPECT does not leave the function, so the restore is still reached.
    std::locale::global(previous);
}

} // namespace

TEST(PercentDecode, StrictRefusesBrokenEscapesLenientKeepsThem)
{
    struct Case {
        const char* text;
        bool strictOk;
        const char* strict;  // when strictOk
        const char* lenient;
    };
    // After a broken escape the lenient mode keeps the percent sign alone and goes on with the
    // very next character. In "%%41" the first sign is kept and the second starts "%41", which
    // gives "%A".
    const Case cases[] = {
        {"", true, "", ""},
        {"plain", true, "plain", "plain"},
        {"a%20b", true, "a b", "a b"},
        {"%C3%a9", true, "\xC3\xA9", "\xC3\xA9"},
        {"100%", false, nullptr, "100%"},
        {"%4", false, nullptr, "%4"},
        {"%zz%41", false, nullptr, "%zzA"},
        {"%%41", false, nullptr, "%A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        EXPECT_EQ(c.strictOk, qx::tools::percentDecode(c.text, out));
        if (c.strictOk) {
            EXPECT_EQ(c.strict, out);
        }
        // The string still holds the result of the strict call, so this also checks that decoding
        // replaces the output: appending would turn "a b" into "a ba b".
        ASSERT_TRUE(qx::tools::percentDecode(c.text, out, true));
        EXPECT_EQ(c.lenient, out);
    }
    std::string out;
    ASSERT_TRUE(qx::tools::percentDecode("%00x", out));
    // Unlike in widen, a zero byte does not end the text; the length 2 keeps it in the expected
    // value.
    EXPECT_EQ(std::string("\0x", 2), out);
}

TEST(PercentEncode, KeepsUnreservedOrAlphanumericBytesAndRoundTrips)
{
    using qx::tools::PercentKeep;
    struct Case {
        std::string text;
        const char* unreserved;
        const char* alphanumeric;
    };
    // Bytes are encoded one at a time with upper-case digits, so the two bytes of an accented
    // letter become "%C3%A9". A space becomes "%20" and a plus sign "%2B", which keeps the two
    // distinct.
    const Case cases[] = {
        {"", "", ""},
        {"AZaz09", "AZaz09", "AZaz09"},
        {"-._~", "-._~", "%2D%2E%5F%7E"},
        {"a&b=c+d", "a%26b%3Dc%2Bd", "a%26b%3Dc%2Bd"},
        {"My Photos", "My%20Photos", "My%20Photos"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9", "%C3%A9t%C3%A9"},
        {"/?#%;:", "%2F%3F%23%25%3B%3A", "%2F%3F%23%25%3B%3A"},
        {std::string("\0\xff", 2), "%00%FF", "%00%FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.unreserved, qx::tools::percentEncode(c.text));
        EXPECT_EQ(c.alphanumeric, qx::tools::percentEncode(c.text, PercentKeep::Alphanumeric));
        std::string back;
        // Strict decoding must accept whatever the encoder writes, including the zero byte of the
        // last row.
        ASSERT_TRUE(qx::tools::percentDecode(qx::tools::percentEncode(c.text), back));
        EXPECT_EQ(c.text, back);
    }
}
