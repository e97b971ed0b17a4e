/*
 * Converts text between UTF-8, UTF-16, UTF-32 and wchar_t in buffers owned by the caller. Each
 * conversion works on local copies of the source and target pointers and writes them back at the
 * end, so the caller learns how far it came. When a conversion stops early, the source pointer
 * stays on the first character not converted and no part of that character has been written, which
 * lets the caller supply more room or more input and call again. The exported functions and the
 * wchar_t versions share the helpers and templates at the top.
 */
#include "tools/ConvertUTF.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Lies between 0x800 and 0xFFFF, so it takes three bytes in UTF-8 and one unit in UTF-16; the code
// below relies on both.
const QxUTF32 kReplacementChar = 0xFFFD;
const QxUTF32 kMaxLegal = 0x10FFFF;
const QxUTF32 kHighSurrogateStart = 0xD800;
const QxUTF32 kHighSurrogateEnd = 0xDBFF;
const QxUTF32 kLowSurrogateStart = 0xDC00;
const QxUTF32 kLowSurrogateEnd = 0xDFFF;

// The high and low ranges adjoin (0xDBFF, then 0xDC00), so a single range test covers both.
inline bool isSurrogate(QxUTF32 c)
{
    return c >= kHighSurrogateStart && c <= kLowSurrogateEnd;
}
inline bool isHighSurrogate(QxUTF32 c)
{
    return c >= kHighSurrogateStart && c <= kHighSurrogateEnd;
}
inline bool isLowSurrogate(QxUTF32 c)
{
    return c >= kLowSurrogateStart && c <= kLowSurrogateEnd;
}

// Sequence length announced by a lead byte, before any well-formedness test.
// Continuation bytes count as one (and are then found ill-formed); the five-
// and six-byte lengths only serve to detect a cut-off or ill-formed tail.
inline std::ptrdiff_t utf8SequenceLength(QxUTF8 lead)
{
    if (lead < 0xC0)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF8)
        return 4;
    if (lead < 0xFC)
        return 5;
    // Even 0xFE and 0xFF end up here; isLegalUTF8 refuses them afterwards.
    return 6;
}

inline bool inRange(QxUTF8 b, QxUTF8 lo, QxUTF8 hi)
{
    return b >= lo && b <= hi;
}

// The table of well-formed UTF-8 byte sequences, for a sequence of len bytes.
bool isLegalUTF8(const QxUTF8* s, std::ptrdiff_t len)
{
    // Reads as far as s[len - 1], so callers first check that len bytes remain. len must come from
    // utf8SequenceLength for this same lead: the three- and four-byte cases do not check the lower
    // bound of the lead again.
    const QxUTF8 lead = s[0];
    switch (len) {
    case 1:
        // A stray continuation byte, 0x80 to 0xBF, arrives with length 1 and fails here.
        return lead < 0x80;
    case 2:
        // The leads 0xC0 and 0xC1 are left out because they could only spell values below 0x80,
        // which must take one byte.
        return inRange(lead, 0xC2, 0xDF) && inRange(s[1], 0x80, 0xBF);
    case 3: {
        QxUTF8 lo = 0x80, hi = 0xBF;
        if (lead == 0xE0)
            lo = 0xA0; // overlong below U+0800
        else if (lead == 0xED)
            hi = 0x9F; // surrogates
        return inRange(s[1], lo, hi) && inRange(s[2], 0x80, 0xBF);
    }
    case 4: {
        // The leads 0xF5 to 0xF7 announce four bytes but would start values beyond U+10FFFF.
        if (lead > 0xF4)
            return false;
        QxUTF8 lo = 0x80, hi = 0xBF;
        if (lead == 0xF0)
            lo = 0x90; // overlong below U+10000
        else if (lead == 0xF4)
            hi = 0x8F; // above U+10FFFF
        return inRange(s[1], lo, hi) && inRange(s[2], 0x80, 0xBF) && inRange(s[3], 0x80, 0xBF);
    }
    default:
        return false;
    }
}

// Joins the payload bits without any test, so it may only follow a successful isLegalUTF8. For E2
// 82 AC it computes 0x2000 | 0x80 | 0x2C = 0x20AC.
inline QxUTF32 decodeUTF8(const QxUTF8* s, std::ptrdiff_t len)
{
    switch (len) {
    case 2:
        return (QxUTF32(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3:
        return (QxUTF32(s[0] & 0x0F) << 12) | (QxUTF32(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    case 4:
        return (QxUTF32(s[0] & 0x07) << 18) | (QxUTF32(s[1] & 0x3F) << 12) | (QxUTF32(s[2] & 0x3F) << 6) |
               (s[3] & 0x3F);
    default:
        return s[0];
    }
}

// Surrogates count as three bytes like their neighbours; refusing them is up to the caller.
inline int utf8EncodedLength(QxUTF32 c)
{
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

inline void encodeUTF8(QxUTF32 c, int len, QxUTF8* out)
{
    // Indexed by sequence length; entry 0 is never used, since lengths start at 1.
    static const QxUTF8 kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};
    // Fills from the last byte backwards, taking six bits each time. For 0x20AC with length 3 it
    // writes AC, then 82, and the remaining 2 joins the mark 0xE0 to give E2.
    for (int i = len - 1; i > 0; --i) {
        out[i] = QxUTF8(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = QxUTF8(c | kFirstByteMark[len]);
}

// Serves both QxUTF32 and wchar_t sources. Units are cast to QxUTF32 before they are compared, so
// both kinds pass through the same range tests.
template <typename Unit32>
QxConversionResult utf32ToUTF8(const Unit32** sourceStart, const Unit32* sourceEnd, QxUTF8** targetStart,
                               QxUTF8* targetEnd, QxConversionFlags flags)
{
    QxConversionResult result = conversionOK;
    const Unit32* source = *sourceStart;
    QxUTF8* target = *targetStart;
    while (source < sourceEnd) {
        // Runs of ASCII, the bulk of names and paths, four at a time.
        while (sourceEnd - source >= 4 && targetEnd - target >= 4 &&
               ((static_cast<QxUTF32>(source[0]) | static_cast<QxUTF32>(source[1]) |
                 static_cast<QxUTF32>(source[2]) | static_cast<QxUTF32>(source[3])) &
                ~QxUTF32(0x7F)) == 0) {
            // The four units were ORed together and the result has no bit above the low seven, so
            // each is ASCII and fits one byte.
            target[0] = static_cast<QxUTF8>(source[0]);
            target[1] = static_cast<QxUTF8>(source[1]);
            target[2] = static_cast<QxUTF8>(source[2]);
            target[3] = static_cast<QxUTF8>(source[3]);
            source += 4;
            target += 4;
        }
        // The fast loop may have taken the last unit; without this test the next read would go
        // past the end.
        if (source >= sourceEnd)
            break;
        QxUTF32 c = static_cast<QxUTF32>(*source);
        if (c < 0x80) {
            if (target >= targetEnd) {
                result = targetExhausted;
                break;
            }
            *target++ = static_cast<QxUTF8>(c);
            ++source;
            continue;
        }
        // In the lenient mode a surrogate passes on and is encoded as it stands: 0xD800 becomes ED
        // A0 80.
        if (flags == strictConversion && isSurrogate(c)) {
            result = sourceIllegal;
            break;
        }
        int len;
        if (c > kMaxLegal) {
            c = kReplacementChar;
            len = 3;
            // Remembered without stopping: the replacement is written and the loop goes on, so
            // sourceIllegal may come back with the whole source consumed. Running out of room
            // later overrides it with targetExhausted.
            result = sourceIllegal;
        } else {
            len = utf8EncodedLength(c);
        }
        // Tested before the first byte is written, so a character is never left half encoded in
        // the target.
        if (targetEnd - target < len) {
            result = targetExhausted;
            break;
        }
        encodeUTF8(c, len, target);
        target += len;
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

template <typename Unit32>
QxConversionResult utf8ToUTF32(const QxUTF8** sourceStart, const QxUTF8* sourceEnd, Unit32** targetStart,
                               Unit32* targetEnd, QxConversionFlags flags)
{
    QxConversionResult result = conversionOK;
    const QxUTF8* source = *sourceStart;
    Unit32* target = *targetStart;
    while (source < sourceEnd) {
        // Runs of ASCII, eight bytes at a time.
        while (sourceEnd - source >= 8 && targetEnd - target >= 8) {
            std::uint64_t block;
            // Copying avoids an unaligned 64-bit read. The mask picks the top bit of all eight
            // bytes, so the byte order of the machine does not matter.
            std::memcpy(&block, source, sizeof block);
            if ((block & 0x8080808080808080ull) != 0)
                break;
            for (int i = 0; i < 8; ++i)
                target[i] = static_cast<Unit32>(source[i]);
            source += 8;
            target += 8;
        }
        // Needed for the same reason as in utf32ToUTF8: a source of exactly eight ASCII bytes is
        // already used up here.
        if (source >= sourceEnd)
            break;
        const QxUTF8 lead = *source;
        if (lead < 0x80) {
            if (target >= targetEnd) {
                result = targetExhausted;
                break;
            }
            *target++ = static_cast<Unit32>(lead);
            ++source;
            continue;
        }
        const std::ptrdiff_t len = utf8SequenceLength(lead);
        // Must precede isLegalUTF8, which reads the whole sequence. A tail such as E2 82 is
        // therefore reported as exhausted and left unread until its last byte arrives; a final
        // 0xFF, which announces six bytes, is reported the same way.
        if (sourceEnd - source < len) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, len)) {
            result = sourceIllegal;
            break;
        }
        QxUTF32 c = decodeUTF8(source, len);
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        // The well-formedness test lets neither surrogates nor values above
        // U+10FFFF through; kept so the routine stays safe on its own.
        if (c > kMaxLegal) {
            c = kReplacementChar;
            result = sourceIllegal;
        } else if (isSurrogate(c)) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            c = kReplacementChar;
        }
        *target++ = static_cast<Unit32>(c);
        source += len;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// Reads one UTF-16 character. Answers conversionOK with c set and *source
// advanced, or the failure with *source untouched.
inline QxConversionResult readUTF16(const QxUTF16** source, const QxUTF16* sourceEnd, QxConversionFlags flags,
                                    QxUTF32& c)
{
    const QxUTF16* s = *source;
    c = *s++;
    if (isHighSurrogate(c)) {
        // A high surrogate at the very end is reported as exhausted in both modes, since its
        // partner may still come in the next piece.
        if (s >= sourceEnd)
            return sourceExhausted;
        const QxUTF32 next = *s;
        if (isLowSurrogate(next)) {
            // Each half carries ten bits. D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 =
            // 0x1F600.
            c = ((c - kHighSurrogateStart) << 10) + (next - kLowSurrogateStart) + 0x10000;
            ++s;
        } else if (flags == strictConversion) {
            // In the lenient mode the unpaired half is answered as a character of its own, and the
            // unit after it is left for the next call.
            return sourceIllegal;
        }
    } else if (flags == strictConversion && isLowSurrogate(c)) {
        return sourceIllegal;
    }
    *source = s;
    return conversionOK;
}

} // namespace

extern "C" {

// Tests only the sequence that starts at source; bytes after it do not affect the answer. An empty
// or null range gives 0.
QX_EXPORT unsigned char isLegalUTF8Sequence(const QxUTF8* source, const QxUTF8* sourceEnd)
{
    if (source == nullptr || source >= sourceEnd)
        return 0;
    const std::ptrdiff_t len = utf8SequenceLength(*source);
    if (sourceEnd - source < len)
        return 0;
    return isLegalUTF8(source, len) ? 1 : 0;
}

QX_EXPORT QxConversionResult ConvertUTF32toUTF8(const QxUTF32** sourceStart, const QxUTF32* sourceEnd,
                                                QxUTF8** targetStart, QxUTF8* targetEnd,
                                                QxConversionFlags flags)
{
    return utf32ToUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

QX_EXPORT QxConversionResult ConvertUTF8toUTF32(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                                QxUTF32** targetStart, QxUTF32* targetEnd,
                                                QxConversionFlags flags)
{
    return utf8ToUTF32(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

QX_EXPORT QxConversionResult ConvertUTF32toUTF16(const QxUTF32** sourceStart, const QxUTF32* sourceEnd,
                                                 QxUTF16** targetStart, QxUTF16* targetEnd,
                                                 QxConversionFlags flags)
{
    QxConversionResult result = conversionOK;
    const QxUTF32* source = *sourceStart;
    QxUTF16* target = *targetStart;
    while (source < sourceEnd) {
        // Guarantees room for one unit, which is enough for each case below except a surrogate
        // pair; that one makes its own test.
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        const QxUTF32 c = *source;
        if (c <= 0xFFFF) {
            if (isSurrogate(c)) {
                // Strict conversion stops on the surrogate, leaving it unread; otherwise one
                // replacement character takes its place.
                if (flags == strictConversion) {
                    result = sourceIllegal;
                    break;
                }
                *target++ = static_cast<QxUTF16>(kReplacementChar);
            } else {
                *target++ = static_cast<QxUTF16>(c);
            }
        } else if (c > kMaxLegal) {
            if (flags == strictConversion)
                result = sourceIllegal; // skipped, the rest is still converted
            else
                *target++ = static_cast<QxUTF16>(kReplacementChar);
        } else {
            if (targetEnd - target < 2) {
                result = targetExhausted;
                break;
            }
            // With the offset removed, 20 bits remain, ten for each half. 0x1F600 gives 0xF600,
            // whose halves 0x3D and 0x200 become D83D and DE00.
            const QxUTF32 v = c - 0x10000;
            *target++ = static_cast<QxUTF16>(kHighSurrogateStart + (v >> 10));
            *target++ = static_cast<QxUTF16>(kLowSurrogateStart + (v & 0x3FF));
        }
        ++source;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

QX_EXPORT QxConversionResult ConvertUTF16toUTF32(const QxUTF16** sourceStart, const QxUTF16* sourceEnd,
                                                 QxUTF32** targetStart, QxUTF32* targetEnd,
                                                 QxConversionFlags flags)
{
    QxConversionResult result = conversionOK;
    const QxUTF16* source = *sourceStart;
    QxUTF32* target = *targetStart;
    while (source < sourceEnd) {
        // readUTF16 advances this copy. source follows only after the character is written, so a
        // full target leaves a whole surrogate pair to be read again.
        const QxUTF16* next = source;
        QxUTF32 c;
        result = readUTF16(&next, sourceEnd, flags, c);
        if (result != conversionOK)
            break;
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        *target++ = c;
        source = next;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

QX_EXPORT QxConversionResult ConvertUTF16toUTF8(const QxUTF16** sourceStart, const QxUTF16* sourceEnd,
                                                QxUTF8** targetStart, QxUTF8* targetEnd,
                                                QxConversionFlags flags)
{
    QxConversionResult result = conversionOK;
    const QxUTF16* source = *sourceStart;
    QxUTF8* target = *targetStart;
    while (source < sourceEnd) {
        const QxUTF16* next = source;
        QxUTF32 c;
        result = readUTF16(&next, sourceEnd, flags, c);
        if (result != conversionOK)
            break;
        // A surrogate pair needs four bytes. An unpaired surrogate, which only the lenient mode
        // lets through, needs three and is encoded as it stands.
        const int len = utf8EncodedLength(c);
        if (targetEnd - target < len) {
            result = targetExhausted;
            break;
        }
        encodeUTF8(c, len, target);
        target += len;
        source = next;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

QX_EXPORT QxConversionResult ConvertUTF8toUTF16(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                                QxUTF16** targetStart, QxUTF16* targetEnd,
                                                QxConversionFlags flags)
{
    QxConversionResult result = conversionOK;
    const QxUTF8* source = *sourceStart;
    QxUTF16* target = *targetStart;
    while (source < sourceEnd) {
        // ASCII takes the same path as everything else here: length 1, accepted by isLegalUTF8 and
        // returned unchanged by decodeUTF8.
        const std::ptrdiff_t len = utf8SequenceLength(*source);
        if (sourceEnd - source < len) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, len)) {
            result = sourceIllegal;
            break;
        }
        QxUTF32 c = decodeUTF8(source, len);
        if (target >= targetEnd) {
            result = targetExhausted;
            break;
        }
        if (c <= 0xFFFF) {
            // isLegalUTF8 has already refused encoded surrogates and values above U+10FFFF, so
            // this branch and the one for kMaxLegal are a second barrier that matters only if that
            // test changes.
            if (isSurrogate(c)) {
                if (flags == strictConversion) {
                    result = sourceIllegal;
                    break;
                }
                c = kReplacementChar;
            }
            *target++ = static_cast<QxUTF16>(c);
        } else if (c > kMaxLegal) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            *target++ = static_cast<QxUTF16>(kReplacementChar);
        } else {
            // The test above assured one unit only. With a single unit left the pair is not begun,
            // and source stays on the lead byte.
            if (targetEnd - target < 2) {
                result = targetExhausted;
                break;
            }
            const QxUTF32 v = c - 0x10000;
            *target++ = static_cast<QxUTF16>(kHighSurrogateStart + (v >> 10));
            *target++ = static_cast<QxUTF16>(kLowSurrogateStart + (v & 0x3FF));
        }
        source += len;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

} // extern "C"

namespace qx {
namespace tools {

// Takes each wchar_t as one whole code point, which holds where wchar_t has 32 bits; surrogate
// pairs are not joined.
QxConversionResult convertWideToUTF8(const wchar_t** sourceStart, const wchar_t* sourceEnd,
                                     QxUTF8** targetStart, QxUTF8* targetEnd, QxConversionFlags flags)
{
    return utf32ToUTF8(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

// Writes one wchar_t per character, so a target with as many units as the source has bytes is
// always large enough.
QxConversionResult convertUTF8ToWide(const QxUTF8** sourceStart, const QxUTF8* sourceEnd,
                                     wchar_t** targetStart, wchar_t* targetEnd, QxConversionFlags flags)
{
    return utf8ToUTF32(sourceStart, sourceEnd, targetStart, targetEnd, flags);
}

} // namespace tools
} // namespace qx
