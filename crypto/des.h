// DES, two-key EDE and three-key EEE triple DES, the two legacy decrypt-only constructions,
// single-block ECB/CBC steps and the bulk forms that the file drivers run.
#pragma once
#include <cstddef>
#include <cstdint>

namespace crv {

// The 16 round subkeys of one DES key, stored in the form the round function consumes.
struct des_key_schedule {
  uint32_t subkey[32];
};

void des_set_key(const uint8_t key[8], des_key_schedule* ks);
void des_set_key2(const uint8_t key[16], des_key_schedule* k1, des_key_schedule* k2);
void des_set_key3(const uint8_t key[24], des_key_schedule* k1, des_key_schedule* k2,
                  des_key_schedule* k3);

// Single-block steps. in and out may be the same buffer; the chaining value is read, never
// updated (the caller keeps the chain).
void des_ecb_encrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* ks);
void des_ecb_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* ks);
void des_cbc_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                     const des_key_schedule* ks);
void des_cbc_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                     const des_key_schedule* ks);
void des3_ede_encrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2);
void des3_ede_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2);
void des3_eee_encrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2, const des_key_schedule* k3);
void des3_eee_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                      const des_key_schedule* k2, const des_key_schedule* k3);
void des3_cbc_ede_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2);
void des3_cbc_ede_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2);
void des3_cbc_eee_encrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2,
                          const des_key_schedule* k3);
void des3_cbc_eee_decrypt(const uint8_t in[8], uint8_t out[8], const uint8_t cv[8],
                          const des_key_schedule* k1, const des_key_schedule* k2,
                          const des_key_schedule* k3);
// Undo E(K2, E(K1, x)) and E(K3, E(K2, E(K1, x))) as the CRV32 format family wrote them.
void des2_legacy_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                         const des_key_schedule* k2);
void des3_legacy_decrypt(const uint8_t in[8], uint8_t out[8], const des_key_schedule* k1,
                         const des_key_schedule* k2, const des_key_schedule* k3);

// Bulk forms over n consecutive 8-byte blocks, used by the file drivers and the wipe. in and out
// may be the same buffer (exactly, not partly overlapping). Independent blocks (ECB both ways, CBC
// decryption, the legacy forms) go through the wide form (des_wide.h) when there are enough of
// them; CBC encryption is serial and runs a block at a time. The CBC forms start from cv and leave
// in cv the last cipher block, so that a stream can be continued across calls.
void des_ecb_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* ks);
void des_ecb_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* ks);
void des_cbc_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                       const des_key_schedule* ks);
void des_cbc_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                       const des_key_schedule* ks);
void des3_ede_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2);
void des3_ede_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2);
void des3_cbc_ede_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2);
void des3_cbc_ede_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2);
void des3_eee_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2, const des_key_schedule* k3);
void des3_eee_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                        const des_key_schedule* k2, const des_key_schedule* k3);
void des3_cbc_eee_encrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2,
                            const des_key_schedule* k3);
void des3_cbc_eee_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const des_key_schedule* k1, const des_key_schedule* k2,
                            const des_key_schedule* k3);

void des2_legacy_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                           const des_key_schedule* k2);
void des3_legacy_decrypt_n(const uint8_t* in, uint8_t* out, size_t n, const des_key_schedule* k1,
                           const des_key_schedule* k2, const des_key_schedule* k3);

}  // namespace crv
