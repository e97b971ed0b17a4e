/*
 * Checks the AES-128 class one 16-byte chunk at a time, in its four forms: encrypting and
 * decrypting, each either into a separate string or in place. Published vectors fix the exact
 * bytes, and a round trip shows that equal chunks give equal output. The remaining tests pin down
 * the refusals: wrong key sizes fail in the constructor, and wrong chunk lengths fail in each form
 * without changing the caller's data.
 */
#include "encrypt/AES128CryptoAlgorithm.h"
#include "encrypt/CryptoExceptionInvalidArgument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using qx::encrypt::AES128CryptoAlgorithm;
using qx::encrypt::CryptoExceptionInvalidArgument;

namespace {

// Two digits make one byte: "2b7e" gives 0x2b, 0x7e. A single digit left at the end is dropped.
std::string fromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The pointer is good only while the string lives and is not resized. The length travels
// separately, so zero bytes in the data do no harm.
const unsigned char* in(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}
// Gives write access to the string's own bytes. It cannot grow the string, which must already hold
// as many bytes as the call will write.
unsigned char* io(std::string& s)
{
    return reinterpret_cast<unsigned char*>(&s[0]);
}

struct Vector {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// FIPS 197, appendix B and appendix C.1.
const Vector VECTORS[] = {
    {"FIPS-197 B", "2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
     "3925841d02dc09fbdc118597196a0b32"},
    {"FIPS-197 C.1", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
};

TEST(AES128CryptoAlgorithm, MatchesTheStandardVectorsInEveryForm)
{
    for (const Vector& v : VECTORS) {
        SCOPED_TRACE(v.name);
        AES128CryptoAlgorithm aes(fromHex(v.key));
        EXPECT_EQ(aes.getChunkSize(), 16u);
        const std::string plain = fromHex(v.plain);
        const std::string cipher = fromHex(v.cipher);

        // Longer than the result, so a crypt that appended, or that left the old tail in place,
        // would fail the comparison.
        std::string output = "previous content longer than one chunk";
        aes.crypt(in(plain), 16, output);
        EXPECT_EQ(output, cipher);

        std::string buffer = plain;
        aes.crypt(io(buffer), 16);
        EXPECT_EQ(buffer, cipher);

        // Now shorter than the result: the output string has to grow to 16 bytes.
        output = "x";
        aes.decrypt(in(cipher), 16, output);
        EXPECT_EQ(output, plain);

        // The buffer still holds the cipher text from the in-place crypt, so this undoes that very
        // call.
        aes.decrypt(io(buffer), 16);
        EXPECT_EQ(buffer, plain);
    }
}

TEST(AES128CryptoAlgorithm, EachChunkIsEncipheredOnItsOwn)
{
    // The explicit length is needed because the key starts with a zero byte: built from the
    // literal alone, the string would be empty.
    AES128CryptoAlgorithm aes(std::string("\0key with zeros\0", 16));
    std::string chunk(16, '\0');
    for (int i = 0; i < 16; ++i)
        chunk[i] = static_cast<char>(0xF0 + i);
    std::string first, second, back;
    aes.crypt(in(chunk), 16, first);
    // The same object again: equal output shows that nothing is carried over from the chunk
    // before.
    aes.crypt(in(chunk), 16, second);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, chunk);
    aes.decrypt(in(first), 16, back);
    EXPECT_EQ(back, chunk);

    // Another key gives other bytes, and no error.
    AES128CryptoAlgorithm other(std::string(16, 'k'));
    std::string wrong;
    other.decrypt(in(first), 16, wrong);
    EXPECT_NE(wrong, chunk);
}

TEST(AES128CryptoAlgorithm, RefusesKeysThatAreNotSixteenBytes)
{
    // No key, one byte too few, one too many, and 32 bytes, a length that AES knows but this class
    // does not take.
    for (std::size_t size : {0u, 15u, 17u, 32u}) {
        SCOPED_TRACE(size);
        try {
            AES128CryptoAlgorithm aes(std::string(size, 'k'));
            ADD_FAILURE() << "accepted";
        } catch (const CryptoExceptionInvalidArgument& e) {
            EXPECT_STREQ(e.what(),
                         "qx::encrypt::AES128CryptoAlgorithm::AES128CryptoAlgorithm -> Invalid key size.");
        }
    }
}

TEST(AES128CryptoAlgorithm, RefusesChunksOfAnotherSizeAndLeavesThemAlone)
{
    const std::string CRYPT =
        "qx::encrypt::AbstractUsingKeyCryptoAlgorithm::crypt -> Invalid chunk size to be crypted.";
    const std::string DECRYPT =
        "qx::encrypt::AbstractUsingKeyCryptoAlgorithm::decrypt -> Invalid chunk size to be decrypted.";
    struct Form {
        const char* name;
        std::function<void(AES128CryptoAlgorithm&, std::string& data, unsigned long length, std::string& out)>
            call;
        // Refers to CRYPT or DECRYPT above, which are declared before the forms and so outlive
        // them.
        const std::string& message;
    };
    const Form forms[] = {
        {"crypt to string",
         [](AES128CryptoAlgorithm& a, std::string& d, unsigned long n, std::string& o) {
             a.crypt(in(d), n, o);
         },
         CRYPT},
        {"crypt in place",
         [](AES128CryptoAlgorithm& a, std::string& d, unsigned long n, std::string&) { a.crypt(io(d), n); },
         CRYPT},
        {"decrypt to string",
         [](AES128CryptoAlgorithm& a, std::string& d, unsigned long n, std::string& o) {
             a.decrypt(in(d), n, o);
         },
         DECRYPT},
        {"decrypt in place",
         [](AES128CryptoAlgorithm& a, std::string& d, unsigned long n, std::string&) { a.decrypt(io(d), n); },
         DECRYPT},
    };
    AES128CryptoAlgorithm aes(std::string(16, 'k'));
    for (const Form& form : forms) {
        for (unsigned long length : {0ul, 15ul, 17ul, 32ul}) {
            SCOPED_TRACE(testing::Message() << form.name << ", length " << length);
            // As long as the largest length tried, so every call stays inside the buffer. The 32
            // case shows that even two whole chunks are refused: one call takes exactly one.
            const std::string original(32, 'd');
            std::string data = original;
            std::string output = "untouched";
            try {
                form.call(aes, data, length, output);
                ADD_FAILURE() << "accepted";
            } catch (const CryptoExceptionInvalidArgument& e) {
                EXPECT_EQ(e.what(), form.message);
            }
            // The length has to be checked before the first write, for both the data and the
            // output string.
            EXPECT_EQ(data, original);
            EXPECT_EQ(output, "untouched");
        }
    }
}

} // namespace
