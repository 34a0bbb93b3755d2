// Blowfish: key setup, single-block ECB/CBC steps and the bulk forms the file drivers run.
#pragma once
#include <cstddef>
#include <cstdint>

namespace crv {

// P-array followed by the four S-boxes; filled by bf_set_key, read-only afterwards.
struct bf_context {
  uint32_t P[18];
  uint32_t S[4][256];
};

// Any length from 1 byte; at most the first 72 bytes are used.
void bf_set_key(const uint8_t* key, size_t len, bf_context* ctx);

// in and out may be the same buffer; the chaining value is read, never updated.
void bf_ecb_encrypt(const uint8_t in[8], uint8_t out[8], const bf_context* ctx);
void bf_ecb_decrypt(const uint8_t in[8], uint8_t out[8], const bf_context* ctx);
void bf_cbc_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                    const bf_context* ctx);
void bf_cbc_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                    const bf_context* ctx);

// Bulk forms over n consecutive blocks; in and out may be the same buffer. The CBC forms start
// from cv and leave the last cipher block in it.
void bf_ecb_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const bf_context* ctx);
void bf_ecb_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const bf_context* ctx);
void bf_cbc_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                      const bf_context* ctx);
void bf_cbc_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                      const bf_context* ctx);

}  // namespace crv
