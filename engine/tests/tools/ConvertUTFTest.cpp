/*
 * Checks the UTF-8, UTF-16 and UTF-32 converters at the edges of their ranges and then over all
 * scalar values. Each converter takes the addresses of a source and a target pointer and advances
 * both, so the tests judge a call by its result code and by how far the pointers moved. Tables of
 * cases cover bad input in strict and lenient mode, and small buffers cover a full target. The
 * last test chains the converters, each reading what an earlier one wrote.
 */
#include "qxBackup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<QxUTF8>;

// Spells the bytes out for failure messages: 0xE2 has the high half 14 and the low half 2, which
// gives "E2 ".
std::string hex(const Bytes& b)
{
    static const char d[] = "0123456789ABCDEF";
    std::string s;
    for (QxUTF8 c : b) {
        s += d[c >> 4];
        s += d[c & 15];
        s += ' ';
    }
    return s;
}

// Boundaries of every row of the table of well-formed UTF-8 sequences, and
// the ill-formed neighbours just outside them.
TEST(UTF8WellFormedness, TableOfSequences)
{
    struct Case {
        Bytes bytes;
        bool legal;
    } cases[] = {
        {{0x00}, true},
        {{0x7F}, true},
        {{0x80}, false}, // continuation byte as a lead
        {{0xBF}, false},
        {{0xC0, 0x80}, false}, // overlong U+0000
        {{0xC1, 0xBF}, false}, // overlong U+007F
        {{0xC2, 0x80}, true},
        {{0xDF, 0xBF}, true},
        {{0xC2, 0x7F}, false},
        {{0xC2, 0xC0}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xE0, 0x9F, 0xBF}, false}, // overlong below U+0800
        {{0xE1, 0x80, 0x80}, true},
        {{0xEC, 0xBF, 0xBF}, true},
        {{0xED, 0x80, 0x80}, true},
        {{0xED, 0x9F, 0xBF}, true},  // U+D7FF
        {{0xED, 0xA0, 0x80}, false}, // U+D800
        {{0xED, 0xBF, 0xBF}, false}, // U+DFFF
        {{0xEE, 0x80, 0x80}, true},
        {{0xEF, 0xBF, 0xBF}, true},
        {{0xEF, 0xBF, 0xC0}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF0, 0x8F, 0xBF, 0xBF}, false}, // overlong below U+10000
        {{0xF1, 0x80, 0x80, 0x80}, true},
        {{0xF3, 0xBF, 0xBF, 0xBF}, true},
        {{0xF4, 0x80, 0x80, 0x80}, true},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},  // U+10FFFF
        {{0xF4, 0x90, 0x80, 0x80}, false}, // above U+10FFFF
        {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xF8, 0x88, 0x80, 0x80, 0x80}, false},       // five bytes
        {{0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, false}, // six bytes
        {{0xFF, 0x80, 0x80, 0x80, 0x80, 0x80}, false},
        // Cut off by the end of the available bytes.
        {{0xC3}, false},
        {{0xE2, 0x82}, false},
        {{0xF0, 0x9F, 0x98}, false},
    };
    for (const Case& c : cases) {
        const QxUTF8* begin = c.bytes.data();
        // The second pointer is the end of the available bytes, not of the sequence. This is how a
        // sequence that is cut off comes out as not legal.
        EXPECT_EQ(isLegalUTF8Sequence(begin, begin + c.bytes.size()) != 0, c.legal) << hex(c.bytes);

        // The decoder agrees with the test: a legal sequence converts whole,
        // an illegal one stops on its lead byte.
        const QxUTF8* source = begin;
        // Eight places for one character, so a full target can't be what stops the conversion.
        QxUTF32 out[8];
        QxUTF32* target = out;
        const QxConversionResult r =
            ConvertUTF8toUTF32(&source, begin + c.bytes.size(), &target, out + 8, strictConversion);
        if (c.legal) {
            EXPECT_EQ(r, conversionOK) << hex(c.bytes);
            EXPECT_EQ(target - out, 1) << hex(c.bytes);
        } else {
            // Only success is ruled out here, because the illegal rows give different codes:
            // cut-off input and malformed input are told apart in the next test.
            EXPECT_NE(r, conversionOK) << hex(c.bytes);
            // Neither pointer moves on failure, so the caller knows where the bad sequence starts
            // and that nothing was written for it.
            EXPECT_EQ(source, begin) << hex(c.bytes);
            EXPECT_EQ(target, out) << hex(c.bytes);
        }
    }
}

// `consumed` counts the bytes before the sequence that failed. In 'a' E2 82 the lead E2 asks for
// three bytes and two are left, so the result is sourceExhausted with 1 consumed. In 'a' C0 80
// both bytes are there but not allowed, so it is sourceIllegal, also with 1.
TEST(UTF8WellFormedness, CutOffAndIllegalGiveDistinctResults)
{
    struct Case {
        Bytes bytes;
        QxConversionResult expected;
        std::ptrdiff_t consumed;
    } cases[] = {
        {{'a', 0xE2, 0x82}, sourceExhausted, 1},          {{'a', 0xC0, 0x80}, sourceIllegal, 1},
        {{'a', 'b', 0xED, 0xA0, 0x80}, sourceIllegal, 2}, {{0xF8, 0x88, 0x80, 0x80, 0x80}, sourceIllegal, 0},
        {{0xF8, 0x88, 0x80}, sourceExhausted, 0}, // a five-byte lead announces five bytes
    };
    for (const Case& c : cases) {
        const QxUTF8* source = c.bytes.data();
        QxUTF16 out16[8];
        QxUTF16* target16 = out16;
        EXPECT_EQ(ConvertUTF8toUTF16(&source, c.bytes.data() + c.bytes.size(), &target16, out16 + 8,
                                     strictConversion),
                  c.expected)
            << hex(c.bytes);
        EXPECT_EQ(source - c.bytes.data(), c.consumed) << hex(c.bytes);
    }
}

// U+FFFF converts even in strict mode. Strict mode refuses the surrogates and writes nothing for
// them, while lenient mode encodes them as three bytes like their neighbours.
TEST(ConvertUTF32toUTF8, EncodesBoundariesAndRefusesNonCharacters)
{
    struct Case {
        QxUTF32 in;
        QxConversionFlags flags;
        QxConversionResult result;
        Bytes out;
    } cases[] = {
        {0x41, strictConversion, conversionOK, {0x41}},
        {0x7F, strictConversion, conversionOK, {0x7F}},
        {0x80, strictConversion, conversionOK, {0xC2, 0x80}},
        {0x7FF, strictConversion, conversionOK, {0xDF, 0xBF}},
        {0x800, strictConversion, conversionOK, {0xE0, 0xA0, 0x80}},
        {0xFEFF, strictConversion, conversionOK, {0xEF, 0xBB, 0xBF}},
        {0xFFFF, strictConversion, conversionOK, {0xEF, 0xBF, 0xBF}},
        {0x10000, strictConversion, conversionOK, {0xF0, 0x90, 0x80, 0x80}},
        {0x10FFFF, strictConversion, conversionOK, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0xD800, strictConversion, sourceIllegal, {}},
        {0xDFFF, strictConversion, sourceIllegal, {}},
        {0xD800, lenientConversion, conversionOK, {0xED, 0xA0, 0x80}},
        // Above U+10FFFF: replaced by U+FFFD and flagged, in both modes.
        {0x110000, strictConversion, sourceIllegal, {0xEF, 0xBF, 0xBD}},
        {0xFFFFFFFF, lenientConversion, sourceIllegal, {0xEF, 0xBF, 0xBD}},
    };
    for (const Case& c : cases) {
        const QxUTF32* source = &c.in;
        QxUTF8 out[8];
        QxUTF8* target = out;
        EXPECT_EQ(ConvertUTF32toUTF8(&source, &c.in + 1, &target, out + 8, c.flags), c.result)
            << std::hex << c.in;
        // The vector takes only what was written, up to `target`, so the length is compared along
        // with the bytes.
        EXPECT_EQ(Bytes(out, target), c.out) << std::hex << c.in;
    }
}

// 'a' takes one of the three bytes, and U+20AC needs three where two are left. The source stays on
// that character, so a caller can go on from there with a fresh buffer.
TEST(ConvertUTF32toUTF8, TargetFullStopsBeforeTheCharacter)
{
    const QxUTF32 in[] = {'a', 0x20AC, 'b'};
    const QxUTF32* source = in;
    QxUTF8 out[3];
    QxUTF8* target = out;
    EXPECT_EQ(ConvertUTF32toUTF8(&source, in + 3, &target, out + 3, strictConversion), targetExhausted);
    EXPECT_EQ(source, in + 1);
    EXPECT_EQ(target, out + 1); // nothing of the euro sign was written
}

// For D83D DE00 the high unit gives 0x3D shifted left by ten bits, 0xF400, and the low unit adds
// 0x200; with 0x10000 on top this is U+1F600. A high surrogate at the very end counts as cut off,
// since its partner may still follow, but before 'a' it is illegal. Lenient mode passes lone
// surrogates through unchanged.
TEST(ConvertUTF16, SurrogatePairsAndLoneSurrogates)
{
    struct Case {
        std::vector<QxUTF16> in;
        QxConversionFlags flags;
        QxConversionResult result;
        std::vector<QxUTF32> out;
        std::ptrdiff_t consumed;
    } cases[] = {
        {{0xD83D, 0xDE00}, strictConversion, conversionOK, {0x1F600}, 2},
        {{0xDBFF, 0xDFFF}, strictConversion, conversionOK, {0x10FFFF}, 2},
        {{'a', 0xD83D}, strictConversion, sourceExhausted, {'a'}, 1}, // high surrogate last
        {{0xD83D, 'a'}, strictConversion, sourceIllegal, {}, 0},
        {{0xDE00, 'a'}, strictConversion, sourceIllegal, {}, 0},
        {{0xD83D, 'a'}, lenientConversion, conversionOK, {0xD83D, 'a'}, 2},
        {{0xDE00, 'a'}, lenientConversion, conversionOK, {0xDE00, 'a'}, 2},
    };
    for (const Case& c : cases) {
        const QxUTF16* source = c.in.data();
        QxUTF32 out[8];
        QxUTF32* target = out;
        EXPECT_EQ(ConvertUTF16toUTF32(&source, c.in.data() + c.in.size(), &target, out + 8, c.flags),
                  c.result);
        EXPECT_EQ(std::vector<QxUTF32>(out, target), c.out);
        EXPECT_EQ(source - c.in.data(), c.consumed);
    }
}

// sourceIllegal doesn't tell how far the conversion got. On a surrogate in strict mode it stops
// there and 'b' is missing from the output, while after a value above U+10FFFF it goes on and 'b'
// is there.
TEST(ConvertUTF32toUTF16, NonCharactersPerMode)
{
    struct Case {
        std::vector<QxUTF32> in;
        QxConversionFlags flags;
        QxConversionResult result;
        std::vector<QxUTF16> out;
    } cases[] = {
        {{0x1F600}, strictConversion, conversionOK, {0xD83D, 0xDE00}},
        {{'a', 0xD800, 'b'}, strictConversion, sourceIllegal, {'a'}},
        {{'a', 0xD800, 'b'}, lenientConversion, conversionOK, {'a', 0xFFFD, 'b'}},
        // Above U+10FFFF: skipped but flagged in strict mode, the rest converted.
        {{'a', 0x110000, 'b'}, strictConversion, sourceIllegal, {'a', 'b'}},
        {{'a', 0x110000, 'b'}, lenientConversion, conversionOK, {'a', 0xFFFD, 'b'}},
    };
    for (const Case& c : cases) {
        const QxUTF32* source = c.in.data();
        QxUTF16 out[8];
        QxUTF16* target = out;
        EXPECT_EQ(ConvertUTF32toUTF16(&source, c.in.data() + c.in.size(), &target, out + 8, c.flags),
                  c.result);
        EXPECT_EQ(std::vector<QxUTF16>(out, target), c.out);
    }

    // One unit left is not room for a pair.
    const QxUTF32 in[] = {'a', 0x1F600};
    // 'a' fills the first of the two units and U+1F600 needs two. The call stops before the
    // character and doesn't write half a pair.
    const QxUTF32* source = in;
    QxUTF16 out[2];
    QxUTF16* target = out;
    EXPECT_EQ(ConvertUTF32toUTF16(&source, in + 2, &target, out + 2, strictConversion), targetExhausted);
    EXPECT_EQ(source, in + 1);
    EXPECT_EQ(target, out + 1);
}

// Every Unicode scalar value through every pair of forms and back.
TEST(ConvertUTF, RoundTripsOfEveryScalarValue)
{
    // Surrogates aren't scalar values and strict mode would stop on them, so they are left out:
    // 0x110000 minus 0x800 leaves 1,112,064 values.
    std::vector<QxUTF32> all;
    for (QxUTF32 c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all.push_back(c);
    const QxUTF32* end32 = all.data() + all.size();

    // Room for the worst case of two units per character; the resize after the call cuts it to
    // what was written, so that later calls and comparisons see no unused tail.
    std::vector<QxUTF16> utf16(all.size() * 2);
    const QxUTF32* s32 = all.data();
    QxUTF16* t16 = utf16.data();
    // A failure here is fatal to the test, because the later steps read this output.
    ASSERT_EQ(ConvertUTF32toUTF16(&s32, end32, &t16, utf16.data() + utf16.size(), strictConversion),
              conversionOK);
    utf16.resize(t16 - utf16.data());

    // Four bytes per value is the most UTF-8 needs.
    std::vector<QxUTF8> utf8(all.size() * 4);
    const QxUTF16* s16 = utf16.data();
    QxUTF8* t8 = utf8.data();
    ASSERT_EQ(ConvertUTF16toUTF8(&s16, utf16.data() + utf16.size(), &t8, utf8.data() + utf8.size(),
                                 strictConversion),
              conversionOK);
    utf8.resize(t8 - utf8.data());

    std::vector<QxUTF8> direct8(all.size() * 4);
    // The first call left both pointers at their ends, so they are set again before each reuse.
    s32 = all.data();
    t8 = direct8.data();
    ASSERT_EQ(ConvertUTF32toUTF8(&s32, end32, &t8, direct8.data() + direct8.size(), strictConversion),
              conversionOK);
    direct8.resize(t8 - direct8.data());
    // UTF-8 made by way of UTF-16 must equal UTF-8 made directly.
    EXPECT_EQ(direct8, utf8);

    // Exactly as many places as there are values: one character too many would end in
    // targetExhausted, and one too few would show in the comparison.
    std::vector<QxUTF32> back32(all.size());
    const QxUTF8* s8 = utf8.data();
    QxUTF32* t32 = back32.data();
    ASSERT_EQ(ConvertUTF8toUTF32(&s8, utf8.data() + utf8.size(), &t32, back32.data() + back32.size(),
                                 strictConversion),
              conversionOK);
    EXPECT_EQ(back32, all);

    // Sized by the trimmed UTF-16 text, again without spare room.
    std::vector<QxUTF16> back16(utf16.size());
    s8 = utf8.data();
    t16 = back16.data();
    ASSERT_EQ(ConvertUTF8toUTF16(&s8, utf8.data() + utf8.size(), &t16, back16.data() + back16.size(),
                                 strictConversion),
              conversionOK);
    EXPECT_EQ(back16, utf16);

    // Closes the last pair of forms, reading the UTF-16 text written by the first call.
    std::vector<QxUTF32> from16(all.size());
    s16 = utf16.data();
    t32 = from16.data();
    ASSERT_EQ(ConvertUTF16toUTF32(&s16, utf16.data() + utf16.size(), &t32, from16.data() + from16.size(),
                                  strictConversion),
              conversionOK);
    EXPECT_EQ(from16, all);
}

} // namespace
