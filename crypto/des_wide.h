// The wide DES: DES passes over many independent blocks at once, bitsliced across the widest
// vector unit the processor has (AVX-512, AVX2, SSE2, or 64-bit words anywhere), chosen at run
// time. des.cpp runs its bulk ECB and CBC-decryption forms through it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "des.h"

namespace crv {

// The round keys of up to three DES passes as bit masks (all ones or all zeros), in the order the
// rounds use them, so that encryption and decryption passes run the same rounds.
struct DesWideKeys {
  int passes = 0;
  uint32_t mask[3][16][48];
};

// Adds a pass under ks to k: encrypting, or decrypting when decrypt is true.
void des_wide_add_pass(DesWideKeys* k, const des_key_schedule* ks, bool decrypt);

// Fewest blocks worth running through the wide form; fewer go through the single-block rounds.
size_t des_wide_min_blocks();

// Runs the leading blocks of in through the passes of k into out and returns how many it did (all
// of them, or a number the single-block rounds must finish). in and out may be the same buffer.
size_t des_wide_ecb(const uint8_t* in, uint8_t* out, size_t n, const DesWideKeys& k);
// The same for CBC decryption: out[i] = passes(in[i]) XOR in[i - 1], starting from cv, which is
// left holding the last cipher block done.
size_t des_wide_cbc_decrypt(const uint8_t* in, uint8_t* out, size_t n, uint8_t cv[8],
                            const DesWideKeys& k);

// Widths in blocks per batch: 512 (AVX-512), 256 (AVX2), 128 (SSE2), 64 (64-bit words).
bool des_wide_supported(int width);
// The width in use: the widest supported unless one was forced.
int des_wide_width();
// Test and benchmark hook: use this supported width (0: the widest again). Returns 0 when the
// processor cannot run it.
int des_wide_force_width(int width);
// Name of the vector unit of the width in use: "avx512", "avx2", "sse2" or "portable".
const char* des_wide_unit();

}  // namespace crv
