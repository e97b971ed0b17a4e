/*
 * Encrypts and decrypts single 16-byte blocks with AES, using lookup tables built at compile time.
 * A caller first expands a key with aes_enc_key or aes_dec_key, which fill the caller's aes_ctx
 * with round keys, a round count and a mark of the direction. aes_enc_blk and aes_dec_blk then
 * only read that context, and return 0 without touching the output when the mark is not their own.
 * The functions return 1 on success; the only state kept here is constant, so one prepared context
 * can serve any number of blocks.
 */
#include "core/BlockCipher.h"

#include <cstdint>

namespace {

// The two marks differ so that a schedule made for one direction is refused by the other; the 0
// that expandKey sets matches neither.
const uint32_t kEncryptKind = 16 | 1;
const uint32_t kDecryptKind = 16 | 2;

// Doubles a field element: a bit shifted out at the top is folded back in by the XOR, so 0x40
// gives 0x80 and 0x80 gives 0x1B.
constexpr uint8_t xtime(uint8_t a)
{
    return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

// Shift-and-add product in which addition is XOR: for 3 times 3, product becomes 3, a doubles to
// 6, and 3 ^ 6 gives 5.
constexpr uint8_t multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint32_t word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | uint32_t(b3);
}

// bits must lie between 1 and 31: with 0 the left shift would be by 32, which is undefined for a
// 32-bit value.
constexpr uint32_t rotateRight(uint32_t w, int bits)
{
    return (w >> bits) | (w << (32 - bits));
}

// The lookup tables, computed once at compile time from the field
// arithmetic of FIPS-197: the S-box (multiplicative inverse, then the affine
// map) and its inverse; for each direction four tables merging substitution
// and column mixing (a column word holds its first byte in the high bits);
// the round constants.
struct Tables {
    uint8_t sbox[256] = {};
    uint8_t inverseSbox[256] = {};
    uint32_t encrypt[4][256] = {};
    uint32_t decrypt[4][256] = {};
    uint8_t roundConstant[10] = {};

    constexpr Tables()
    {
        // Powers and logarithms of the generator 3 give the inverses.
        uint8_t power[256] = {};
        uint8_t logarithm[256] = {};
        uint8_t x = 1;
        for (int i = 0; i < 255; ++i) {
            power[i] = x;
            logarithm[x] = static_cast<uint8_t>(i);
            x = multiply(x, 3);
        }
        for (int i = 0; i < 256; ++i) {
            // Zero has no inverse and maps to itself. The remainder matters for 1, whose logarithm
            // is 0: 255 wraps to index 0 and gives 1, while power[255] is never filled.
            const uint8_t inverse = i == 0 ? 0 : power[(255 - logarithm[i]) % 255];
            uint8_t s = inverse;
            for (int shift = 1; shift <= 4; ++shift)
                s ^= static_cast<uint8_t>((inverse << shift) | (inverse >> (8 - shift)));
            s ^= 0x63;
            sbox[i] = s;
            inverseSbox[s] = static_cast<uint8_t>(i);
        }
        // A second loop is needed because inverseSbox is filled in the order of the S-box values,
        // so it is complete only once the first loop has ended.
        for (int i = 0; i < 256; ++i) {
            const uint8_t s = sbox[i];
            const uint32_t e = word(multiply(s, 2), s, s, multiply(s, 3));
            const uint8_t v = inverseSbox[i];
            const uint32_t d = word(multiply(v, 14), multiply(v, 9), multiply(v, 13), multiply(v, 11));
            for (int t = 0; t < 4; ++t) {
                // Table t holds the column for a byte in position t, which is table 0 turned right
                // by t bytes. Table 0 is taken as it is, since rotateRight cannot take 0.
                encrypt[t][i] = t == 0 ? e : rotateRight(e, 8 * t);
                decrypt[t][i] = t == 0 ? d : rotateRight(d, 8 * t);
            }
        }
        uint8_t r = 1;
        for (int i = 0; i < 10; ++i) {
            roundConstant[i] = r;
            r = xtime(r);
        }
    }
};

constexpr Tables kTables;

// Index 0 is the highest byte, matching word and load: byte 1 of 0x01020304 is 0x02.
uint8_t byteOf(uint32_t w, int index)
{
    return static_cast<uint8_t>(w >> (24 - 8 * index));
}

uint32_t load(const unsigned char* p)
{
    return word(p[0], p[1], p[2], p[3]);
}

void store(uint32_t w, unsigned char* p)
{
    for (int i = 0; i < 4; ++i)
        p[i] = byteOf(w, i);
}

uint32_t substituteWord(uint32_t w)
{
    return word(kTables.sbox[byteOf(w, 0)], kTables.sbox[byteOf(w, 1)], kTables.sbox[byteOf(w, 2)],
                kTables.sbox[byteOf(w, 3)]);
}

// The inverse column mixing of one word, through the decryption tables
// (which substitute first, so the S-box undoes that).
uint32_t inverseMixColumn(uint32_t w)
{
    return kTables.decrypt[0][kTables.sbox[byteOf(w, 0)]] ^ kTables.decrypt[1][kTables.sbox[byteOf(w, 1)]] ^
           kTables.decrypt[2][kTables.sbox[byteOf(w, 2)]] ^ kTables.decrypt[3][kTables.sbox[byteOf(w, 3)]];
}

// The key expansion of FIPS-197 section 5.2, for 4 to 8 key words.
bool expandKey(const unsigned char* key, unsigned int keyLength, aes_ctx* context)
{
    // Cleared before the length check, so a context whose key was refused cannot be used by either
    // block function, even if it held a good key before.
    context->kind = 0;
    // The bounds keep keyWords between 4 and 8. The division drops a remainder, so an 18-byte key
    // is used as its first 16 bytes.
    if (keyLength < 16 || keyLength > 35) {
        context->rounds = 0;
        return false;
    }
    const unsigned int keyWords = keyLength / 4;
    context->rounds = keyWords + 6;
    // One round key of four words for each round and one more for the start: 16 key bytes give 10
    // rounds and 44 words, 32 give 14 rounds and 60 words, which the schedule must have room for.
    const unsigned int total = 4 * (context->rounds + 1);
    uint32_t* w = context->schedule;
    for (unsigned int i = 0; i < keyWords; ++i)
        w[i] = load(key + 4 * i);
    for (unsigned int i = keyWords; i < total; ++i) {
        uint32_t t = w[i - 1];
        // Turning right by 24 bits moves the first byte to the end. With four key words, word 4
        // takes constant 0 and word 40 constant 9, the last one.
        if (i % keyWords == 0)
            t = substituteWord(rotateRight(t, 24)) ^ (uint32_t(kTables.roundConstant[i / keyWords - 1]) << 24);
        else if (keyWords > 6 && i % keyWords == 4)
            t = substituteWord(t);
        w[i] = w[i - keyWords] ^ t;
    }
    return true;
}

} // namespace

extern "C" int aes_enc_key(const unsigned char key[], unsigned int keyLength, aes_ctx context[1])
{
    if (!expandKey(key, keyLength, context))
        return 0;
    context->kind = kEncryptKind;
    return 1;
}

extern "C" int aes_dec_key(const unsigned char key[], unsigned int keyLength, aes_ctx context[1])
{
    if (!expandKey(key, keyLength, context))
        return 0;
    // The equivalent inverse cipher (FIPS-197 section 5.3.5): every round key
    // but the first and the last goes through the inverse column mixing.
    for (uint32_t i = 4; i < 4 * context->rounds; ++i)
        context->schedule[i] = inverseMixColumn(context->schedule[i]);
    // Marked only after the round keys are converted, as aes_dec_blk relies on their converted
    // form.
    context->kind = kDecryptKind;
    return 1;
}

extern "C" int aes_enc_blk(const unsigned char in[16], unsigned char out[16], const aes_ctx context[1])
{
    if (context->kind != kEncryptKind)
        return 0;
    const uint32_t* k = context->schedule;
    const auto& T = kTables.encrypt;
    // The whole input is read before anything is stored, so in and out may be the same buffer.
    uint32_t s0 = load(in) ^ k[0], s1 = load(in + 4) ^ k[1], s2 = load(in + 8) ^ k[2], s3 = load(in + 12) ^ k[3];
    for (uint32_t round = 1; round < context->rounds; ++round) {
        k += 4;
        // Each new word takes one byte from each of the four old words, which does the row shift;
        // hence the t values, as the old words must last until all four are computed.
        const uint32_t t0 = T[0][byteOf(s0, 0)] ^ T[1][byteOf(s1, 1)] ^ T[2][byteOf(s2, 2)] ^ T[3][byteOf(s3, 3)] ^ k[0];
        const uint32_t t1 = T[0][byteOf(s1, 0)] ^ T[1][byteOf(s2, 1)] ^ T[2][byteOf(s3, 2)] ^ T[3][byteOf(s0, 3)] ^ k[1];
        const uint32_t t2 = T[0][byteOf(s2, 0)] ^ T[1][byteOf(s3, 1)] ^ T[2][byteOf(s0, 2)] ^ T[3][byteOf(s1, 3)] ^ k[2];
        const uint32_t t3 = T[0][byteOf(s3, 0)] ^ T[1][byteOf(s0, 1)] ^ T[2][byteOf(s1, 2)] ^ T[3][byteOf(s2, 3)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    k += 4;
    const uint8_t* S = kTables.sbox;
    // The last round has no column mixing, so it uses the plain S-box instead of the merged
    // tables.
    store(word(S[byteOf(s0, 0)], S[byteOf(s1, 1)], S[byteOf(s2, 2)], S[byteOf(s3, 3)]) ^ k[0], out);
    store(word(S[byteOf(s1, 0)], S[byteOf(s2, 1)], S[byteOf(s3, 2)], S[byteOf(s0, 3)]) ^ k[1], out + 4);
    store(word(S[byteOf(s2, 0)], S[byteOf(s3, 1)], S[byteOf(s0, 2)], S[byteOf(s1, 3)]) ^ k[2], out + 8);
    store(word(S[byteOf(s3, 0)], S[byteOf(s0, 1)], S[byteOf(s1, 2)], S[byteOf(s2, 3)]) ^ k[3], out + 12);
    return 1;
}

extern "C" int aes_dec_blk(const unsigned char in[16], unsigned char out[16], const aes_ctx context[1])
{
    if (context->kind != kDecryptKind)
        return 0;
    // The round keys from the last to the first.
    const uint32_t* k = context->schedule + 4 * context->rounds;
    const auto& T = kTables.decrypt;
    uint32_t s0 = load(in) ^ k[0], s1 = load(in + 4) ^ k[1], s2 = load(in + 8) ^ k[2], s3 = load(in + 12) ^ k[3];
    for (uint32_t round = 1; round < context->rounds; ++round) {
        k -= 4;
        // The row shift runs the other way than in encryption: bytes 1 and 3 come from s3 and s1
        // here, where aes_enc_blk takes them from s1 and s3.
        const uint32_t t0 = T[0][byteOf(s0, 0)] ^ T[1][byteOf(s3, 1)] ^ T[2][byteOf(s2, 2)] ^ T[3][byteOf(s1, 3)] ^ k[0];
        const uint32_t t1 = T[0][byteOf(s1, 0)] ^ T[1][byteOf(s0, 1)] ^ T[2][byteOf(s3, 2)] ^ T[3][byteOf(s2, 3)] ^ k[1];
        const uint32_t t2 = T[0][byteOf(s2, 0)] ^ T[1][byteOf(s1, 1)] ^ T[2][byteOf(s0, 2)] ^ T[3][byteOf(s3, 3)] ^ k[2];
        const uint32_t t3 = T[0][byteOf(s3, 0)] ^ T[1][byteOf(s2, 1)] ^ T[2][byteOf(s1, 2)] ^ T[3][byteOf(s0, 3)] ^ k[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // After rounds - 1 passes this last step brings k back to the start of the schedule, the round
    // key that encryption applies first.
    k -= 4;
    const uint8_t* S = kTables.inverseSbox;
    store(word(S[byteOf(s0, 0)], S[byteOf(s3, 1)], S[byteOf(s2, 2)], S[byteOf(s1, 3)]) ^ k[0], out);
    store(word(S[byteOf(s1, 0)], S[byteOf(s0, 1)], S[byteOf(s3, 2)], S[byteOf(s2, 3)]) ^ k[1], out + 4);
    store(word(S[byteOf(s2, 0)], S[byteOf(s1, 1)], S[byteOf(s0, 2)], S[byteOf(s3, 3)]) ^ k[2], out + 8);
    store(word(S[byteOf(s3, 0)], S[byteOf(s2, 1)], S[byteOf(s1, 2)], S[byteOf(s0, 3)]) ^ k[3], out + 12);
    return 1;
}
