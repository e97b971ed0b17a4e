/*
 * Checks Base64 encoding and decoding through b64_ntop and b64_pton, including their exact needs
 * for buffer space. Two helpers wrap the calls: one turns the encoder's buffer into a string, the
 * other also catches what the decoder prints on standard output. Failures are told apart by that
 * printed text, as the result is -1 for all of them. The tests go from known vectors and back,
 * over short buffers and malformed text, to white space, partial lengths and counting without a
 * target.
 */
#include "tools/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using qx::tools::b64_ntop;
using qx::tools::b64_pton;

namespace {

// The size includes the terminating zero, while the result counts the characters without it. A
// failure gives an empty string just like empty input, so callers that care must look at the
// result.
std::string encode(const std::string& bytes, size_t size, int* result = nullptr)
{
    std::string target(size, '#');
    const int n = b64_ntop(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &target[0], size);
    if (result)
        *result = n;
    return n < 0 ? std::string() : target.substr(0, static_cast<size_t>(n));
}

struct Decoded {
    int result;
    std::string bytes;
    std::string printed;
};

Decoded decode(const std::string& text, int length, size_t size)
{
    // One byte more than the decoder is told about, so there is a real buffer even for size 0.
    std::string target(size + 1, '\0');
    testing::internal::CaptureStdout();
    const int n = b64_pton(text.c_str(), length, reinterpret_cast<unsigned char*>(&target[0]), size);
    Decoded d{n, n > 0 ? target.substr(0, static_cast<size_t>(n)) : std::string(),
              testing::internal::GetCapturedStdout()};
    return d;
}

} // namespace

TEST(Base64, EncodesTheRfcVectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00", "//4A"},
    };
    for (const auto& v : vectors) {
        // The table entry is built from a C string and ends at its zero byte, which leaves two
        // bytes. The third is restored here by giving the length.
        const std::string input = v.second == "//4A" ? std::string("\xff\xfe\x00", 3) : v.first;
        // Four characters for each started group of three bytes, plus the zero: "foob" gives 4 *
        // ((4 + 2) / 3) + 1 = 9, empty input gives 1.
        const size_t exact = 4 * ((input.size() + 2) / 3) + 1;
        int n = 0;
        EXPECT_EQ(v.second, encode(input, exact, &n));
        EXPECT_EQ(static_cast<int>(v.second.size()), n);
        // No room for the terminating zero, or a group short.
        encode(input, exact - 1, &n);
        EXPECT_EQ(-1, n) << v.second;
        // And back.
        const Decoded d = decode(v.second, static_cast<int>(v.second.size()), input.size() + 1);
        EXPECT_EQ(static_cast<int>(input.size()), d.result);
        EXPECT_EQ(input, d.bytes);
        EXPECT_EQ("", d.printed);
    }
}

TEST(Base64, DecodingNeedsRoomForThePartialByteOfAPaddedGroup)
{
    // In "Zg==" the "g" completes the first byte and its remaining four bits already go to a
    // second one. One decoded byte therefore needs room for two, and "Zm8=" needs three for its
    // two.
    struct {
        std::string text;
        size_t size;
        int result;
        const char* printed;
    } const cases[] = {
        {"Zm9v", 3, 3, ""},
        {"Zm9v", 2, -1, "B64 fail at 4\n"},
        {"Zg==", 2, 1, ""},
        {"Zg==", 1, -1, "B64 fail at 3\n"},
        {"Zm9v", 0, -1, "B64 fail at 2\n"},
        {"Zm8=", 2, -1, "B64 fail at 4\n"},
        {"Zm9vYmFy", 5, -1, "B64 fail at 4\n"},
    };
    for (const auto& c : cases) {
        const Decoded d = decode(c.text, static_cast<int>(c.text.size()), c.size);
        EXPECT_EQ(c.result, d.result) << c.text << " " << c.size;
        EXPECT_EQ(c.printed, d.printed) << c.text << " " << c.size;
    }
}

TEST(Base64, MalformedTextGivesItsMessage)
{
    // "Zh==" and "Zm9=" are padded correctly but have bits set beyond the last byte: "h" is 33,
    // binary 100001, and its low four bits should be zero as in "g", 32.
    struct {
        std::string text;
        const char* printed;
    } const cases[] = {
        {"Zm9", "B64 fail at 10\n"},   {"Zm", "B64 fail at 10\n"},   {"Z", "B64 fail at 10\n"},
        {"Zg=", "B64 fail at 7\n"},    {"Zg=x", "B64 fail at 7\n"},  {"=Zg=", "B64 fail at 6\n"},
        {"Z===", "B64 fail at 6\n"},   {"Zh==", "B64 fail at 9\n"},  {"Zm9=", "B64 fail at 9\n"},
        {"Zg==x", "B64 fail at 8\n"},  {"Zm8=Zm8=", "B64 fail at 8\n"}, {"Zm9v!", "B64 Fail at 1\n"},
        {"Zm-v", "B64 Fail at 1\n"},
    };
    for (const auto& c : cases) {
        // 16 bytes are ample for these texts, so each failure comes from the text and not from the
        // buffer.
        const Decoded d = decode(c.text, static_cast<int>(c.text.size()), 16);
        EXPECT_EQ(-1, d.result) << c.text;
        EXPECT_EQ(c.printed, d.printed) << c.text;
    }
}

TEST(Base64, WhiteSpaceLengthAndCounting)
{
    // White space anywhere, as long as the length covers it.
    Decoded d = decode(" Zm9v\tYm\nFy\r\n", 13, 6);
    EXPECT_EQ(6, d.result);
    EXPECT_EQ("foobar", d.bytes);
    d = decode("Zg = =  \n", 9, 2);
    EXPECT_EQ(1, d.result);
    EXPECT_EQ("f", d.bytes);

    // Only the counted characters are read.
    d = decode("Zm9vYmFy", 4, 16);
    EXPECT_EQ(3, d.result);
    EXPECT_EQ("foo", d.bytes);
    // The "!!!" would be an error if read, but it lies beyond the eight counted characters.
    d = decode("Zm9vYmFy!!!", 8, 16);
    EXPECT_EQ(6, d.result);

    // No target: only counted, no size checked.
    testing::internal::CaptureStdout();
    EXPECT_EQ(6, b64_pton("Zm9vYmFy", 8, nullptr, 0));
    // Padding is taken off the count: two groups make six bytes, less two for "==".
    EXPECT_EQ(4, b64_pton("Zm9vYg==", 8, nullptr, 0));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}
