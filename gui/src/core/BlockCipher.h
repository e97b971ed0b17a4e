#pragma once
/*
 * The AES block cipher of FIPS-197 (Rijndael with a 128-bit block), one
 * 16-byte block at a time: no chaining mode, padding or key derivation.
 * Plain C functions.
 *
 * Keys of 16 to 35 bytes: the number of key words is the length divided by 4
 * (bytes beyond the last whole word are ignored), the number of rounds that
 * number plus 6. 16, 24 and 32 bytes are AES-128, AES-192 and AES-256; 20 and
 * 28 bytes follow Rijndael's key schedule with a 128-bit block. A key of
 * another length is refused with 0 and leaves a context that both block
 * functions refuse.
 *
 * A context is made for one direction: aes_enc_key for aes_enc_blk,
 * aes_dec_key (the equivalent inverse cipher) for aes_dec_blk. A block
 * function given a context of the other direction, or a refused one, returns
 * 0 and leaves the output untouched. Input and output may be the same
 * buffer. A context is only read by the block functions, so one context may
 * serve several threads at once.
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    uint32_t schedule[64]; /* room for the 15 round keys of the longest key */
    uint32_t rounds;
    uint32_t kind; /* 16 | 1 encryption, 16 | 2 decryption, 0 no usable key */
} aes_ctx;

int aes_enc_key(const unsigned char key[], unsigned int keyLength, aes_ctx context[1]);
int aes_dec_key(const unsigned char key[], unsigned int keyLength, aes_ctx context[1]);
int aes_enc_blk(const unsigned char in[16], unsigned char out[16], const aes_ctx context[1]);
int aes_dec_blk(const unsigned char in[16], unsigned char out[16], const aes_ctx context[1]);

#ifdef __cplusplus
}
#endif
