/*
 * Converts bytes to Base64 text and back with plain bit shifts, three bytes against four
 * characters. The encoder handles whole groups first and then a padded rest; the decoder is a
 * small state machine that takes one character at a time and checks the padding once it meets it.
 * Both check the room before each write and answer -1 on failure.
 */
#include "tools/Base64.h"

#include <cstdio>

namespace qx {
namespace tools {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kPad = '=';

// The C locale's white space, whatever the process locale is.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Gives the 6-bit value of a character, or -1 outside the alphabet. The pad character also gives
// -1, so the decoder must test for it first.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int failWith(const char* message)
{
    std::printf("%s\n", message);
    std::fflush(stdout);
    return -1;
}

} // namespace

int b64_ntop(const unsigned char* source, std::size_t n, char* target, std::size_t size)
{
    std::size_t count = 0;
    while (n > 2) {
        const unsigned a = source[0], b = source[1], c = source[2];
        source += 3;
        n -= 3;
        if (count + 4 > size)
            return -1;
        // The 24 bits are cut into four 6-bit indexes. The bytes 77, 97, 110 give 19, 22, 5, 46,
        // which is "TWFu".
        target[count++] = kAlphabet[a >> 2];
        target[count++] = kAlphabet[((a & 3) << 4) | (b >> 4)];
        target[count++] = kAlphabet[((b & 15) << 2) | (c >> 6)];
        target[count++] = kAlphabet[c & 63];
    }
    // One or two bytes are left, and the absent ones count as zero. A single 77 gives the indexes
    // 19 and 16 and so "TQ==".
    if (n != 0) {
        const unsigned a = source[0], b = n > 1 ? source[1] : 0, c = 0;
        if (count + 4 > size)
            return -1;
        target[count++] = kAlphabet[a >> 2];
        target[count++] = kAlphabet[((a & 3) << 4) | (b >> 4)];
        target[count++] = n == 1 ? kPad : kAlphabet[((b & 15) << 2) | (c >> 6)];
        target[count++] = kPad;
    }
    // The terminating zero needs a place of its own: three bytes fit a target of 5 characters but
    // not one of 4.
    if (count >= size)
        return -1;
    target[count] = '\0';
    return static_cast<int>(count);
}

int b64_pton(const char* source, int length, unsigned char* target, std::size_t size)
{
    std::size_t index = 0;
    // Position, 1 to 4, of the next character within its group of four.
    int place = 1;
    int read = 0;
    // The next character within the text and the count, or 0 at the end.
    auto next = [&]() -> char {
        if (read >= length)
            return '\0';
        const char c = source[read];
        // The zero is not stepped over, so further calls keep answering the end.
        if (c != '\0')
            ++read;
        return c;
    };
    char ch;
    while ((ch = next()) != '\0') {
        if (isSpace(ch))
            continue;
        if (ch == kPad)
            break;
        const int v = valueOf(ch);
        if (v < 0)
            return failWith("B64 Fail at 1");
        const unsigned uv = static_cast<unsigned>(v);
        switch (place) {
        case 1:
            if (target) {
                if (index >= size)
                    return failWith("B64 fail at 2");
                target[index] = static_cast<unsigned char>(uv << 2);
            }
            place = 2;
            break;
        case 2:
            if (target) {
                if (index + 1 >= size)
                    return failWith("B64 fail at 3");
                target[index] |= static_cast<unsigned char>(uv >> 4);
                // The low four bits already open the next byte, hence the room needed for index +
                // 1. The next character only ORs its bits in.
                target[index + 1] = static_cast<unsigned char>((uv & 15) << 4);
            }
            ++index;
            place = 3;
            break;
        case 3:
            if (target) {
                if (index + 1 >= size)
                    return failWith("B64 fail at 4");
                target[index] |= static_cast<unsigned char>(uv >> 2);
                target[index + 1] = static_cast<unsigned char>((uv & 3) << 6);
            }
            ++index;
            place = 4;
            break;
        default:
            if (target) {
                if (index >= size)
                    return failWith("B64 fail at 5");
                target[index] |= static_cast<unsigned char>(uv);
            }
            ++index;
            place = 1;
            break;
        }
    }
    if (ch == kPad) {
        // Padding cannot follow zero or one character of a group, as these hold less than a byte.
        if (place == 1 || place == 2)
            return failWith("B64 fail at 6");
        // After two characters a second pad is required, with white space allowed between the two.
        if (place == 3) {
            do {
                ch = next();
            } while (ch != '\0' && isSpace(ch));
            if (ch != kPad)
                return failWith("B64 fail at 7");
        }
        while ((ch = next()) != '\0') {
            if (!isSpace(ch))
                return failWith("B64 fail at 8");
        }
        // The bits left over from the last character must be zero: "TQ==" passes, while "TR=="
        // leaves 16 in the next byte and fails.
        if (target && index < size && target[index] != 0)
            return failWith("B64 fail at 9");
        return static_cast<int>(index);
    }
    // Without padding the text must end on a whole group, so a bare "TQ" is refused.
    if (place != 1)
        return failWith("B64 fail at 10");
    return static_cast<int>(index);
}

} // namespace tools
} // namespace qx
